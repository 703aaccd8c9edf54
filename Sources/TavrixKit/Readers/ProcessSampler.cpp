#include "TavrixKit/Readers/ProcessSampler.hpp"

#include "TavrixKit/Readers/AppGrouping.hpp"

#include <chrono>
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

std::string_view ProcessSample::processName(std::string_view path) {
    if (path.size() >= 2 && path.front() == '[' && path.back() == ']') return path;
    std::string_view rest = path;
    while (!rest.empty() && rest.back() == '/')
        rest.remove_suffix(1);
    if (rest.empty()) return path;
    auto slash = rest.rfind('/');
    return slash == std::string_view::npos ? rest : rest.substr(slash + 1);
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

    table_->listPIDs(pids_);
    std::size_t count = 0;
    for (std::int32_t pid : pids_) {
        if (pid < 1) continue;
        std::optional<platform::ProcessUsage> usage = table_->usage(pid, threads);
        const std::uint64_t start = usage ? usage->start : 0;

        auto found = remembered_.find(pid);
        const bool sameProcess = found != remembered_.end() && found->second.identity.start == start;
        if (!sameProcess) {
            std::optional<platform::ProcessOrigin> origin = table_->origin(pid);
            if (!origin) {
                if (found != remembered_.end()) remembered_.erase(found);
                continue;
            }
            if (found == remembered_.end()) found = remembered_.try_emplace(pid).first;
            Remembered& r = found->second;
            r.identity.start = start;
            r.identity.name = ProcessSample::processName(origin->path);
            r.identity.app = origin->app ? std::move(*origin->app) : AppGrouping::identity(origin->path);
            r.identity.path = std::move(origin->path);
            r.hasBaseline = false;
        }
        Remembered& r = found->second;
        r.generation = generation;

        if (count == out.size()) out.emplace_back();
        ProcessSample& s = out[count++];
        s.pid = pid;
        s.name.assign(r.identity.name);
        s.path.assign(r.identity.path);
        s.app.kind = r.identity.app.kind;
        s.app.id.assign(r.identity.app.id);
        s.cpu = 0;
        s.memory = 0;
        s.diskRead = 0;
        s.diskWritten = 0;
        s.diskReadRate = 0;
        s.diskWriteRate = 0;
        s.threads = 0;
        s.hasUsage = usage.has_value();
        if (!usage) {
            r.hasBaseline = false;
            continue;
        }

        const bool rated = r.hasBaseline && elapsedNanoseconds > 0;
        if (rated && usage->cpuTime >= r.cpuTime)
            s.cpu = static_cast<double>(usage->cpuTime - r.cpuTime) / static_cast<double>(elapsedNanoseconds);
        s.memory = usage->footprint;
        s.diskRead = usage->diskRead;
        s.diskWritten = usage->diskWritten;
        if (rated) {
            if (usage->diskRead >= r.diskRead)
                s.diskReadRate = static_cast<double>(usage->diskRead - r.diskRead) / elapsedSeconds;
            if (usage->diskWritten >= r.diskWritten)
                s.diskWriteRate = static_cast<double>(usage->diskWritten - r.diskWritten) / elapsedSeconds;
        }
        s.threads = threads ? usage->threads : 0;

        r.hasBaseline = true;
        r.cpuTime = usage->cpuTime;
        r.diskRead = usage->diskRead;
        r.diskWritten = usage->diskWritten;
    }
    out.resize(count);

    // A pid absent from this sample is forgotten.
    for (auto it = remembered_.begin(); it != remembered_.end();) {
        if (it->second.generation != generation)
            it = remembered_.erase(it);
        else
            ++it;
    }
    lastSampleTime_ = now;
}

} // namespace tavrix
