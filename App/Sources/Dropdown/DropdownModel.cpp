/*
 * Keeps the panel's state for QML: settings come from one store shared by all instances, figures
 * and rows from the monitor's snapshots. A snapshot change leads to refresh(), which does its work
 * only while active_ is set: it rebuilds the graph history, the overview figures and the busiest
 * rows, then emits the signals that make bindings read again. Page choices go the other way, into
 * the store, followed by settingsChanged. The store should be set before a model is constructed,
 * because the constructor is where it subscribes.
 */
#include "Dropdown/DropdownModel.hpp"

#include "Dropdown/Dropdown.hpp"
#include "Monitor.hpp"
#include "ViewContext.hpp"
#include "Vocabulary/AppTable.hpp"
#include "Vocabulary/Format.hpp"
#include "Vocabulary/NumberText.hpp"

#include <QCoreApplication>
#include <QMetaObject>

#include <cmath>

namespace tavrix::app {

namespace {
// Borrowed, not owned, so it must outlive its use here. Null is allowed: readers fall back to
// their defaults and writers do nothing.
SettingsStore* sharedStore = nullptr;
// Held in a function-local static, so it exists by the first call whatever the order of static
// initialisation.
std::function<void()>& quitAction() {
    static std::function<void()> action = [] { QCoreApplication::quit(); };
    return action;
}

// Empty until setHotKeyHeld() fills it. Calling an empty std::function throws, which is why
// hotKey() tests it before the call.
std::function<bool()>& hotKeyHeld() {
    static std::function<bool()> held;
    return held;
}

QVariantMap figure(const Figure& f) {
    return {{QStringLiteral("value"), qt(f.value)}, {QStringLiteral("unit"), qt(f.unit)}};
}

} // namespace

DropdownModel::DropdownModel(QObject* parent) : InlineQuitModel(parent) {
    watchSettings();
}

DropdownModel::~DropdownModel() = default;

void DropdownModel::setSharedStore(SettingsStore* store) {
    sharedStore = store;
}

void DropdownModel::setQuitAction(std::function<void()> quit) {
    // An empty function restores the default quit, so quitApp() always has something to call.
    quitAction() = quit ? std::move(quit) : [] { QCoreApplication::quit(); };
}

void DropdownModel::setHotKeyHeld(std::function<bool()> held) {
    hotKeyHeld() = std::move(held);
}

QString DropdownModel::hotKey() const {
    return hotKeyHeld() && hotKeyHeld()() ? QStringLiteral("Alt+Super+M") : QString();
}

void DropdownModel::setWindows(QObject* windows) {
    if (windows_ == windows) return;
    windows_ = windows;
    // The windows property shares monitorChanged as its notify signal.
    emit monitorChanged();
}

void DropdownModel::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    emit activeChanged();
    // The hot key may have been taken or let go since the panel last showed.
    emit hotKeyChanged();
    // Nothing is rebuilt off screen, so coming back needs a refresh at once rather than at the
    // next snapshot. active_ starts true, so a first setActive(true) returns early.
    if (active_) refresh();
}

void DropdownModel::openMain(const QString& section) {
    // An unknown section name is not stored, but the window still opens.
    if (!section.isEmpty() && sharedStore && Section::fromRawValue(section.toStdString()))
        sharedStore->set("lastSection", section.toStdString());
    if (!windows_) return;
    // Called by name through the meta-object system, so windows_ can be any QObject that has these
    // two methods as slots or invokables. A renamed method would fail only at run time.
    QMetaObject::invokeMethod(windows_, "open", Q_ARG(QString, QStringLiteral("main")));
    QMetaObject::invokeMethod(windows_, "bringMainToFront");
}

void DropdownModel::quitApp() {
    quitAction()();
}

void DropdownModel::watchSettings() {
    if (!sharedStore) return;
    // The callbacks hold a QPointer instead of a bare this, so they can tell when the model is
    // gone. The queued call emits later from the model's event loop, not inside the store's
    // notification, and checks the pointer again there.
    QPointer<DropdownModel> self(this);
    for (const char* key : {"dropdownTab", "dropdownStyle", "dropdownMaterial", "cardDetails"}) {
        subscriptions_.push_back(sharedStore->observe(key, [self](const auto&) {
            QMetaObject::invokeMethod(
                self.data(),
                [self] {
                    if (self) emit self->settingsChanged();
                },
                Qt::QueuedConnection);
        }));
    }
}

void DropdownModel::setMonitor(Monitor* monitor) {
    if (monitor_ == monitor) return;
    // Without this the old monitor would go on driving refresh() alongside the new one.
    if (monitor_) disconnect(monitor_, nullptr, this, nullptr);
    monitor_ = monitor;
    if (monitor) {
        // The handle tells each new snapshot (and each Bluetooth reading): one refresh a turn.
        connect(monitor->snapshotHandle(), &SnapshotHandle::changed, this, &DropdownModel::refresh);
        connect(monitor, &Monitor::visibleViewsChanged, this, &DropdownModel::tellLive);
    }
    emit monitorChanged();
    refresh();
}

QString DropdownModel::storedTab() const {
    return sharedStore ? qt(sharedStore->text("dropdownTab", "overview")) : QStringLiteral("overview");
}

QString DropdownModel::selection() const {
    // Always names a real tab, unlike storedTab(): a stored "insights" stays in the store but is
    // shown as "overview".
    return qt(Section(Dropdown::selection(storedTab().toStdString())).rawValue());
}

QVariantList DropdownModel::tabs() const {
    QVariantList out;
    for (Section::Kind kind : Dropdown::tabs()) {
        Section s(kind);
        out.append(QVariantMap{{QStringLiteral("value"), qt(s.rawValue())},
                               {QStringLiteral("title"), qt(s.title())},
                               {QStringLiteral("symbol"), qt(s.symbol())}});
    }
    return out;
}

bool DropdownModel::listStyle() const {
    return sharedStore && sharedStore->text("dropdownStyle", "cards") == "list";
}

bool DropdownModel::solid() const {
    return sharedStore && sharedStore->text("dropdownMaterial", "glass") == "solid";
}

bool DropdownModel::cardDetails() const {
    // With no store the details show, whereas listStyle() and solid() are false without one.
    return !sharedStore || sharedStore->boolean("cardDetails", true);
}

void DropdownModel::tellLive() {
    if (live() == wasLive_) return;
    // Flipping is enough, because the line above has shown that the two values differ.
    wasLive_ = !wasLive_;
    emit liveChanged();
}

bool DropdownModel::live() const {
    // A snapshot alone is not enough: at least one view must be counted as visible too.
    return monitor_ && monitor_->visibleViews() >= 1 && monitor_->snapshot() != nullptr;
}

void DropdownModel::appeared(const QString& opens) {
    if (!opens.isEmpty() && sharedStore && Section::fromRawValue(opens.toStdString())) {
        sharedStore->set("dropdownTab", opens.toStdString());
        // Emitted directly so that bindings follow at once; the store's observer only reports
        // through the event queue.
        emit settingsChanged();
    }
}

void DropdownModel::disappeared() {
    resetQuit();
}

void DropdownModel::select(const QString& page) {
    auto section = Section::fromRawValue(page.toStdString());
    // Without a store the choice has nowhere to live, so nothing is emitted either.
    if (!section || !sharedStore) return;
    sharedStore->set("dropdownTab", std::string(section->rawValue()));
    emit settingsChanged();
}

QString DropdownModel::pageFor(const QString& metric) const {
    auto m = Metric::fromRawValue(metric.toStdString());
    return m ? qt(Section(Dropdown::pageFor(*m)).rawValue()) : QStringLiteral("overview");
}

QString DropdownModel::sectionTitle(const QString& page) const {
    auto s = Section::fromRawValue(page.toStdString());
    return s ? qt(s->title()) : QString();
}

QString DropdownModel::tileHelp(const QString& page) const {
    auto s = Section::fromRawValue(page.toStdString());
    return s ? qt(Dropdown::tileHelp(*s)) : QString();
}

QString DropdownModel::updateLabel(const QString& version) const {
    return qt(Dropdown::updateLabel(version.toStdString()));
}

QString DropdownModel::updateHelp(const QString& version) const {
    return qt(Dropdown::updateHelp(version.toStdString()));
}

QVariant DropdownModel::seriesOf(const QString& metric, int) const {
    // An unknown metric gives an invalid QVariant. The second argument is left unnamed because it
    // only makes the calling binding depend on revision.
    return history_.value(metric);
}

void DropdownModel::refresh() {
    if (!active_) { // off screen: nothing runs
        // Views can come and go while the panel is off screen, so live is still told here.
        tellLive();
        return;
    }
    QVariantMap figures;
    // Cleared first, so that losing the monitor leaves no old series behind.
    history_.clear();
    std::vector<BusiestRow> busiest;
    if (monitor_) {
        history_ = monitor_->seriesByMetric();
    }
    const LiveSnapshot* s = monitor_ ? monitor_->snapshot() : nullptr;
    if (s) {
        DisplayUnits units = ViewContext::units();
        auto fan = Dropdown::fanValue(s->fanRPM);
        figures = {{QStringLiteral("cpu"), figure(Format::temperature(s->cpuTemperature, units))},
                   {QStringLiteral("fan"), figure({fan.first, fan.second})},
                   {QStringLiteral("down"), figure(Format::rate(s->networkInPerSecond, units))},
                   {QStringLiteral("up"), figure(Format::rate(s->networkOutPerSecond, units))}};
        // Already cut to at most four apps, so the tops below, and the shares taken from them,
        // cover the listed apps only.
        std::vector<AppUsage> apps = Dropdown::busiest(*s);
        UsageTops top = tops(apps);
        const std::string own = ViewContext::ownBundlePath().toStdString();
        busiest.reserve(apps.size());
        for (const auto& app : apps) {
            auto symbol = appIconSymbol(app);
            std::string memory = Format::bytes(app.memory);
            BusiestRow row;
            row.id = qt(app.id());
            row.name = qt(AppTable::oneLine(app.name));
            row.flag = app.flag ? qt(AppTable::oneLine(*app.flag)) : QString();
            row.bundlePath = app.bundlePath ? qt(*app.bundlePath) : QString();
            row.iconSymbol = symbol ? qt(*symbol) : QString();
            // A figure that can't be read shows an empty meter (and compares equal from turn to turn).
            const double cpu = app.cpu / top.cpu;
            // The cast makes this a floating-point division. With a top of 8 GB, an app using 2 GB
            // gets 0.25; a zero divided by a zero top gives NaN, which is caught below.
            const double memoryShare = static_cast<double>(app.memory) / top.memory;
            row.cpu = std::isnan(cpu) ? 0 : cpu;
            row.memory = std::isnan(memoryShare) ? 0 : memoryShare;
            // The usage is a fraction, so 0.25 reads "25%" in the row and "CPU 25.0%" in the tip.
            row.cpuText = qt(fixed(app.cpu * 100, 0) + "%");
            row.cpuTip = qt("CPU " + fixed(app.cpu * 100, 1) + "%");
            row.memoryText = qt(memory);
            row.memoryTip = qt("Memory " + memory);
            row.offersQuit = AppTable::offersQuit(app, own);
            busiest.push_back(std::move(row));
        }
    }
    // Runs without a snapshot too: the vector is then empty and the old rows are cleared.
    busiest_.update(std::move(busiest));
    // Raised after history_ and the rows are in place and before snapshotChanged, so a binding
    // that runs again through revision reads the new series.
    ++revision_;
    // The figures are told only when one of them differs, while snapshotChanged goes out on every
    // active refresh.
    if (figures != figures_) {
        figures_ = std::move(figures);
        emit figuresChanged();
    }
    emit snapshotChanged();
    tellLive();
}

std::vector<AppUsage> DropdownModel::quitCandidates(const LiveSnapshot& snapshot) const {
    // Uses the same rule as the visible rows, so for the same snapshot the candidates to quit are
    // exactly the apps listed.
    return Dropdown::busiest(snapshot);
}

} // namespace tavrix::app
