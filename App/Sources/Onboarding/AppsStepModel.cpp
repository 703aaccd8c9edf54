/*
 * Samples the running processes once and plays a looping highlight over the apps they belong to.
 * `start` hands the sampling to the background and posts the result back to `show`, which builds
 * the page's content and starts the timer chain of `wait` and `cycle`. Two guards protect the
 * delayed steps: a generation number that `start` and `stop` raise, which outdates samples under
 * way, and a shared alive flag that the destructor clears. At most one timer is tracked at a time,
 * and `stop` cancels it.
 */
#include "Onboarding/AppsStepModel.hpp"

#include "QtText.hpp"
#include "Vocabulary/Format.hpp"
#include "Vocabulary/NumberText.hpp"

#include <algorithm>

namespace tavrix::app {

std::string AppsStepModel::oneLine(std::string_view name) {
    std::string line;
    line.reserve(name.size());
    for (char c : name) {
        // The cast matters where `char` is signed: a UTF-8 byte such as 0xC3 would be negative
        // there, count as below 0x20 and be blanked. Control bytes are replaced one for one, so
        // the length stays the same.
        const auto u = static_cast<unsigned char>(c);
        line += (u < 0x20 || u == 0x7f) ? ' ' : c;
    }
    return line;
}

AppsStepModel::Content AppsStepModel::content(const std::vector<ProcessSample>& samples,
                                              const std::vector<AppGroup>& groups) {
    Content out;
    out.processCount = static_cast<std::int64_t>(samples.size());
    std::vector<const AppGroup*> featured;
    std::vector<const ProcessSample*> system;
    for (const auto& group : groups) {
        if (group.identity.kind == AppIdentity::Kind::app) {
            ++out.appCount;
            // Apps of several processes come first; where fewer than three have several, single-process
            // apps fill the column, so a machine of small apps still shows its own.
            featured.push_back(&group);
        } else if (group.identity.kind == AppIdentity::Kind::system) {
            for (const auto& process : group.processes)
                system.push_back(&process);
        }
    }
    // Most processes first; the stable sort keeps the grouping's order for ties. The position
    // after the cut to three becomes the app's id, which rows refer to as their group.
    std::stable_sort(featured.begin(), featured.end(),
                     [](const AppGroup* a, const AppGroup* b) { return a->processes.size() > b->processes.size(); });
    if (featured.size() > 3) featured.resize(3);

    std::vector<Row> combined;
    // Three apps with three processes each plus three system processes make at most 12 rows, which
    // is the modulus used below.
    for (std::size_t i = 0; i < featured.size(); ++i) {
        const auto& processes = featured[i]->processes;
        for (std::size_t j = 0; j < std::min<std::size_t>(3, processes.size()); ++j)
            combined.push_back({0, oneLine(processes[j].name), static_cast<int>(i)});
    }
    for (std::size_t j = 0; j < std::min<std::size_t>(3, system.size()); ++j)
        combined.push_back({0, oneLine(system[j]->name), std::nullopt});

    // Spread one app's lines over the column: offsets ordered by (offset × 7) mod 12.
    std::vector<std::size_t> order(combined.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // As 7 and 12 share no factor, 12 rows get 12 different keys. A full column is taken in the
    // order 0, 7, 2, 9, 4, 11, 6, 1, 8, 3, 10, 5, so rows of the same app never touch.
    std::stable_sort(order.begin(), order.end(), [](std::size_t a, std::size_t b) { return a * 7 % 12 < b * 7 % 12; });
    for (std::size_t i = 0; i < order.size() && i < 12; ++i) {
        Row row = combined[order[i]];
        row.id = static_cast<int>(i);
        out.rows.push_back(std::move(row));
    }
    for (std::size_t i = 0; i < featured.size(); ++i) {
        const AppGroup& g = *featured[i];
        out.apps.push_back(
            {static_cast<int>(i), oneLine(g.name), g.identity.id, g.memory, static_cast<int>(g.processes.size())});
    }
    return out;
}

AppsStepModel::AppsStepModel(const OnboardingServices& services, QObject* parent)
    : QObject(parent), services_(services) {}

AppsStepModel::~AppsStepModel() {
    *alive_ = false;
    // Cancels the pending timer; callbacks that still arrive find the alive flag cleared or gone.
    stop();
}

void AppsStepModel::start() {
    stop();
    // The number taken here travels with the sample, so an answer from an earlier start no longer
    // matches.
    const std::uint64_t generation = ++generation_;
    content_ = {};
    setPhase(0);
    emit loaded();
    if (!services_.sampleProcesses || !services_.background || !services_.post) return;
    std::weak_ptr<bool> alive = alive_;
    auto sample = services_.sampleProcesses;
    auto post = services_.post;
    // The background part uses only its captured copy of `sample`. Members are touched in the
    // posted part, after the alive check, because the model may be gone by then.
    services_.background([this, alive, generation, sample, post] {
        auto samples = std::make_shared<std::vector<ProcessSample>>(sample());
        post([this, alive, generation, samples] {
            auto lock = alive.lock();
            if (!lock || !*lock || generation != generation_) return;
            show(*samples);
        });
    });
}

void AppsStepModel::stop() {
    ++generation_;
    if (timer_ && services_.scheduler) services_.scheduler->cancel(*timer_);
    timer_.reset();
}

void AppsStepModel::show(const std::vector<ProcessSample>& samples) {
    content_ = content(samples, AppGrouping::group(samples));
    // Set directly rather than through `setPhase`, so the signal goes out even if the phase was
    // already 0.
    phase_ = 0;
    emit loaded();
    emit phaseChanged();
    if (content_.apps.empty()) return;
    // With reduced motion the page goes straight to the final phase, 4 for three apps, and no
    // timer starts.
    if (reduceMotion_) {
        setPhase(static_cast<int>(content_.apps.size()) + 1);
        return;
    }
    wait(phaseStep, [this] { cycle(1); });
}

void AppsStepModel::wait(double seconds, std::function<void()> then) {
    if (!services_.scheduler) return;
    std::weak_ptr<bool> alive = alive_;
    timer_ = services_.scheduler->after(Seconds(seconds), [this, alive, then = std::move(then)] {
        auto lock = alive.lock();
        if (!lock || !*lock) return;
        // Cleared before `then` runs, since `then` may call `wait` and store a new timer; clearing
        // afterwards would lose that one and `stop` could not cancel it.
        timer_.reset();
        then();
    });
}

// With three apps, phases 1 to 4 follow 0.7 s apart. Phase 4 holds for 1.6 s, then phase 0 lasts
// 0.4 + 0.7 = 1.1 s before phase 1 returns.
void AppsStepModel::cycle(int p) {
    const int n = static_cast<int>(content_.apps.size());
    setPhase(p);
    if (p < n + 1) {
        wait(phaseStep, [this, p] { cycle(p + 1); });
        return;
    }
    wait(holdLast, [this] {
        setPhase(0);
        wait(afterReset, [this] { wait(phaseStep, [this] { cycle(1); }); });
    });
}

void AppsStepModel::setPhase(int p) {
    if (p == phase_) return;
    phase_ = p;
    emit phaseChanged();
}

QVariantList AppsStepModel::rowList() const {
    QVariantList list;
    for (const auto& row : content_.rows)
        list.append(QVariantMap{{QStringLiteral("id"), row.id},
                                {QStringLiteral("name"), qt(row.name)},
                                {QStringLiteral("group"), row.group ? *row.group : -1}});
    // QML gets -1 for a system process, which can't clash with an app id, as those start at 0.
    return list;
}

QVariantList AppsStepModel::appList() const {
    QVariantList list;
    for (const auto& app : content_.apps)
        list.append(QVariantMap{{QStringLiteral("id"), app.id},
                                {QStringLiteral("name"), qt(app.name)},
                                {QStringLiteral("bundlePath"), qt(app.path)},
                                {QStringLiteral("memory"), qt(Format::bytes(app.memory))},
                                {QStringLiteral("countText"),
                                 qt(std::to_string(app.count) + (app.count == 1 ? " process" : " processes"))}});
    return list;
}

QString AppsStepModel::processCountText() const {
    return qt(grouped(content_.processCount) + " processes");
}

QString AppsStepModel::appCountText() const {
    return qt(std::to_string(content_.appCount) + " apps");
}

} // namespace tavrix::app
