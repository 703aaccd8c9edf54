#include "TavrixKit/Readers/ProcessSampler.hpp"

#include "TavrixKit/Platform/Policy/ProcessIdentity.hpp"
#include "TavrixKit/Readers/AppGrouping.hpp"

#include <algorithm>
#include <chrono>
#include <unordered_map>
#include <utility>

namespace tavrix {

ProcessSample ProcessSample::make(std::int32_t pid, std::string name, std::string path, double cpu,
                                  std::uint64_t memory, std::uint64_t diskRead, std::uint64_t diskWritten,
                                  bool hasUsage, std::optional<AppIdentity> app) {
    ProcessSample s;
    s.pid = pid;
    s.name = std::move(name);
    s.app = app ? std::move(*app) : AppGrouping::identity(path);
    s.path = std::move(path);
    s.cpu = cpu;
    s.memory = memory;
    s.diskRead = diskRead;
    s.diskWritten = diskWritten;
    s.hasUsage = hasUsage;
    return s;
}

namespace {

// A row's program: its name, path and app, copied into the row's own strings (which keep their storage from
// turn to turn).
template <typename Program> void nameRow(ProcessSample& s, const Program& program) {
    s.name.assign(program.name);
    s.path.assign(program.path);
    s.app.kind = program.app.kind;
    s.app.id.assign(program.app.id);
}

} // namespace

std::string_view ProcessSample::processName(std::string_view path) {
    return policy::programName(path);
}

ProcessSampler::ProcessSampler(std::shared_ptr<platform::ProcessTable> table, const Clock& clock)
    : table_(std::move(table)), clock_(clock) {}

std::vector<ProcessSample> ProcessSampler::sample(bool threads) {
    std::vector<ProcessSample> out;
    sample(threads, out);
    return out;
}

void ProcessSampler::sample(bool threads, std::vector<ProcessSample>& out) {
    const MonoTime now = clock_.monotonicNow();
    std::uint64_t elapsedNanoseconds = 0;
    if (lastSampleTime_ && now > *lastSampleTime_)
        elapsedNanoseconds = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(now - *lastSampleTime_).count());
    const double elapsedSeconds = static_cast<double>(elapsedNanoseconds) / 1e9;
    const std::uint64_t generation = ++generation_;
    zombies_.clear();

    table_->listPIDs(pids_);
    if (table_->listingFailed() && hasLastGood_) {
        // A listing that could not be read whole (no memory during a fork storm) says nothing of the processes it
        // missed: the last whole turn stands, and every baseline stays for the next one.
        showWholeTurn(out);
        return;
    }
    out.reserve(pids_.size());
    owners_.clear();
    std::size_t count = 0;
    for (std::int32_t pid : pids_) {
        if (pid < 1) continue;
        std::optional<platform::ProcessUsage> usage = table_->usage(pid, threads);
        const std::uint64_t start = usage ? usage->start : 0;

        auto found = remembered_.find(pid);
        // A process whose figures could not be read this turn (no memory, no descriptor left during a fork storm) is
        // taken as the one known under its pid: it keeps its baselines, so no turn starts its CPU time from nothing.
        const bool sameProcess = found != remembered_.end() && (!usage || found->second.identity.start == start);
        // A process that started another program is looked up again, keeping its baselines: its rates continue.
        const bool newImage = sameProcess && usage && usage->image != found->second.identity.image;
        if (!sameProcess || newImage) {
            std::optional<platform::ProcessOrigin> origin = table_->origin(pid);
            if (!origin) {
                if (found != remembered_.end()) remembered_.erase(found);
                continue;
            }
            if (found == remembered_.end()) found = remembered_.try_emplace(pid).first;
            Remembered& r = found->second;
            r.identity.start = start;
            r.identity.image = usage ? usage->image : 0;
            AppIdentity app = origin->app ? std::move(*origin->app) : AppGrouping::identity(origin->path);
            r.identity.program = program(std::move(origin->path), std::move(app));
            if (!sameProcess) {
                r.hasBaseline = false;
                r.parent = 0;
                r.diskRead = 0;
                r.diskWritten = 0;
            }
        }
        Remembered& r = found->second;
        r.generation = generation;

        if (count == out.size()) out.emplace_back();
        ProcessSample& s = out[count++];
        owners_.push_back(&r);
        s.pid = pid;
        nameRow(s, *r.identity.program);
        s.cpu = 0;
        s.memory = 0;
        s.diskRead = 0;
        s.diskWritten = 0;
        s.diskReadRate = 0;
        s.diskWriteRate = 0;
        s.threads = 0;
        s.hasUsage = usage.has_value();
        if (!usage) {
            // Its last figures stand for this turn rather than a zero it never had; it still counts as unread.
            if (r.hasBaseline) {
                s.cpu = r.lastCpu;
                s.memory = r.lastMemory;
            }
            continue;
        }

        // Rated from its own baseline's time, which is the last sample's unless a turn missed it.
        std::uint64_t sinceBaseline = elapsedNanoseconds;
        if (r.hasBaseline && now > r.baselineAt)
            sinceBaseline = static_cast<std::uint64_t>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(now - r.baselineAt).count());
        const bool rated = r.hasBaseline && sinceBaseline > 0;
        if (rated && usage->cpuTime >= r.cpuTime)
            s.cpu = static_cast<double>(usage->cpuTime - r.cpuTime) / static_cast<double>(sinceBaseline);
        // CPU time is counted in clock ticks: over a short interval a tick more than the process could use
        // lands in it. No process uses more than one core per thread.
        if (usage->threads > 0) s.cpu = std::min(s.cpu, static_cast<double>(usage->threads));
        s.memory = usage->footprint;
        s.diskRead = usage->diskRead;
        s.diskWritten = usage->diskWritten;
        if (rated) {
            const double seconds = static_cast<double>(sinceBaseline) / 1e9;
            if (usage->diskRead >= r.diskRead)
                s.diskReadRate = static_cast<double>(usage->diskRead - r.diskRead) / seconds;
            if (usage->diskWritten >= r.diskWritten)
                s.diskWriteRate = static_cast<double>(usage->diskWritten - r.diskWritten) / seconds;
        }
        s.threads = threads ? usage->threads : 0;

        r.hasBaseline = true;
        r.baselineAt = now;
        r.lastCpu = s.cpu;
        r.lastMemory = s.memory;
        r.cpuTime = usage->cpuTime;
        r.diskRead = usage->diskRead;
        r.diskWritten = usage->diskWritten;
        r.parent = usage->parent;
        if (usage->zombie) zombies_.push_back({count - 1, usage->parent});
    }
    out.resize(count);
    settleReaped(out, generation, elapsedSeconds);
    foldZombies(out);
    capTotal(out, table_->cores());

    // A pid absent from this sample is forgotten.
    for (auto it = remembered_.begin(); it != remembered_.end();) {
        if (it->second.generation != generation)
            it = remembered_.erase(it);
        else
            ++it;
    }
    lastSampleTime_ = now;
    keepWholeTurn(out);
}

void ProcessSampler::keepWholeTurn(const std::vector<ProcessSample>& out) {
    lastGood_.clear();
    for (std::size_t i = 0; i < out.size(); ++i) {
        const ProcessSample& s = out[i];
        owners_[i]->shown = {s.cpu,          s.memory,        s.diskRead, s.diskWritten,
                             s.diskReadRate, s.diskWriteRate, s.threads,  s.hasUsage};
        lastGood_.push_back(s.pid);
    }
    owners_.clear();
    hasLastGood_ = true;
}

void ProcessSampler::showWholeTurn(std::vector<ProcessSample>& out) const {
    // Every process of that turn is still remembered: a turn without figures forgets none.
    out.resize(lastGood_.size());
    std::size_t count = 0;
    for (std::int32_t pid : lastGood_) {
        auto found = remembered_.find(pid);
        if (found == remembered_.end()) continue;
        const Remembered& r = found->second;
        ProcessSample& s = out[count++];
        s.pid = pid;
        nameRow(s, *r.identity.program);
        s.cpu = r.shown.cpu;
        s.memory = r.shown.memory;
        s.diskRead = r.shown.diskRead;
        s.diskWritten = r.shown.diskWritten;
        s.diskReadRate = r.shown.diskReadRate;
        s.diskWriteRate = r.shown.diskWriteRate;
        s.threads = r.shown.threads;
        s.hasUsage = r.shown.hasUsage;
    }
    out.resize(count);
}

std::shared_ptr<const ProcessSampler::Program> ProcessSampler::program(std::string path, AppIdentity app) {
    std::string key = path;
    key += '\0';
    key += static_cast<char>('0' + static_cast<int>(app.kind));
    key += app.id;
    std::weak_ptr<const Program>& slot = programs_[std::move(key)];
    if (auto shared = slot.lock()) return shared;
    std::string name(ProcessSample::processName(path));
    auto made = std::make_shared<const Program>(Program{std::move(path), std::move(name), std::move(app)});
    slot = made;
    if (programs_.size() >= sweepAt_) {
        std::erase_if(programs_, [](const auto& entry) { return entry.second.expired(); });
        sweepAt_ = std::max<std::size_t>(64, programs_.size() * 2);
    }
    return made;
}

void ProcessSampler::indexRows(const std::vector<ProcessSample>& out) {
    rows_.clear();
    rows_.reserve(out.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        rows_.emplace(out[i].pid, i);
}

void ProcessSampler::settleReaped(std::vector<ProcessSample>& out, std::uint64_t generation, double elapsedSeconds) {
    if (elapsedSeconds <= 0) return;
    // A parent's disk counters take in a child's when it waits for it: bytes the child's own rates already
    // showed. A child gone since the previous sample takes its last counters out of its parent's rates.
    bool indexed = false;
    for (const auto& [pid, r] : remembered_) {
        if (r.generation == generation || r.parent <= 0 || (r.diskRead == 0 && r.diskWritten == 0)) continue;
        if (!indexed) {
            indexRows(out);
            indexed = true;
        }
        auto row = rows_.find(r.parent);
        if (row == rows_.end()) continue;
        ProcessSample& parent = out[row->second];
        parent.diskReadRate = std::max(0.0, parent.diskReadRate - static_cast<double>(r.diskRead) / elapsedSeconds);
        parent.diskWriteRate =
            std::max(0.0, parent.diskWriteRate - static_cast<double>(r.diskWritten) / elapsedSeconds);
    }
}

void ProcessSampler::foldZombies(std::vector<ProcessSample>& out) {
    if (zombies_.empty()) return;
    // A process that ended but was not yet waited for has no row of its own: what it did in its last interval
    // belongs to its parent.
    indexRows(out);
    const auto& rows = rows_;
    std::vector<bool> folded(out.size(), false);
    for (const Zombie& z : zombies_) {
        folded[z.row] = true;
        // Follow the parents up while they are zombies too; a zombie whose parent is not listed is dropped.
        std::int32_t parent = z.parent;
        std::optional<std::size_t> into;
        for (std::size_t hops = 0; hops < out.size(); ++hops) {
            auto row = rows.find(parent);
            if (row == rows.end() || row->second == z.row) break;
            auto up = std::find_if(zombies_.begin(), zombies_.end(),
                                   [&](const Zombie& other) { return other.row == row->second; });
            if (up == zombies_.end()) {
                into = row->second;
                break;
            }
            parent = up->parent;
        }
        if (!into) continue;
        const ProcessSample& from = out[z.row];
        ProcessSample& to = out[*into];
        to.cpu += from.cpu;
        to.memory += from.memory;
        to.diskRead += from.diskRead;
        to.diskWritten += from.diskWritten;
        to.diskReadRate += from.diskReadRate;
        to.diskWriteRate += from.diskWriteRate;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (folded[i]) continue;
        if (kept != i) {
            std::swap(out[kept], out[i]);
            std::swap(owners_[kept], owners_[i]);
        }
        ++kept;
    }
    out.resize(kept);
    owners_.resize(kept);
}

void ProcessSampler::capTotal(std::vector<ProcessSample>& out, int cores) {
    if (cores <= 0) return;
    double total = 0;
    for (const ProcessSample& s : out)
        total += s.cpu;
    const double limit = static_cast<double>(cores);
    if (total <= limit) return;
    // Tick rounding over a short interval: the shares together can never use more than the machine has.
    const double scale = limit / total;
    for (ProcessSample& s : out)
        s.cpu *= scale;
}

} // namespace tavrix
