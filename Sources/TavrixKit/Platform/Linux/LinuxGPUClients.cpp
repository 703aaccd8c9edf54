/*
 * Adds up GPU time per process from the fdinfo text of open DRM files. Each reading first gathers
 * the clients into `round_`, one entry per client with its chosen holder, then compares them with
 * the previous reading in `clients_` and credits the growth to the holder in `processes_`. Entries
 * carry the number of the reading that last saw them, and those not seen in the current one are
 * dropped at its end. Growth is measured between successive calls, so the first reading gives
 * zeros.
 */
#include "TavrixKit/Platform/Linux/LinuxGPUClients.hpp"

#include "TavrixKit/Platform/Linux/LinuxText.hpp"

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

namespace tavrix::platform {

namespace lt = tavrix::linux_text;

std::uint64_t DrmClientUsage::engineTime() const {
    std::uint64_t sum = 0;
    for (const auto& engine : engines)
        sum = saturatingAdd(sum, engine.nanoseconds);
    return sum;
}

std::optional<DrmClientUsage> parseDrmFdinfo(std::string_view text) {
    DrmClientUsage usage;
    bool hasClient = false;
    lt::forEachLine(text, [&](std::string_view line) {
        auto pair = lt::splitKeyValue(line);
        if (!pair) return;
        auto [key, value] = *pair;
        if (key == "drm-client-id") {
            if (auto id = lt::parseU64(value)) {
                usage.clientId = *id;
                hasClient = true;
            }
        } else if (key == "drm-driver") {
            usage.driver = std::string(value);
        } else if (key == "drm-pdev") {
            usage.pdev = std::string(value);
        } else if (key.substr(0, 11) == "drm-engine-") {
            std::string_view name = key.substr(11);
            if (name.empty() || name.substr(0, 9) == "capacity-") return;
            std::string_view rest = value;
            auto number = lt::nextToken(rest);
            // The value must be exactly a number and "ns", as in "1200 ns"; another unit or a
            // further word drops the line.
            if (lt::nextToken(rest) != "ns" || !lt::nextToken(rest).empty()) return;
            auto ns = lt::parseU64(number);
            if (!ns) return;
            bool repeated = std::any_of(usage.engines.begin(), usage.engines.end(),
                                        [&](const DrmEngineTime& e) { return e.name == name; });
            if (!repeated) usage.engines.push_back({std::string(name), *ns});
        }
    });
    if (!hasClient) return std::nullopt;
    return usage;
}

// Hashes the same three fields that equality compares, so equal keys get equal hashes.
std::size_t LinuxGPUClients::ClientKeyHash::operator()(const ClientKey& key) const {
    std::size_t h = std::hash<std::string>{}(key.driver);
    h = h * 31 + std::hash<std::string>{}(key.pdev);
    return h * 31 + std::hash<std::uint64_t>{}(key.id);
}

// The clock is held by reference and must outlive this object.
LinuxGPUClients::LinuxGPUClients(std::shared_ptr<LinuxProcessFiles> files, const Clock& clock)
    : files_(std::move(files)), clock_(clock) {}

GPUTimes LinuxGPUClients::gpuTime() {
    GPUTimes times;
    if (!files_) return times;
    files_->drmFiles(drmFiles_);
    ++generation_;
    auto since = clock_.monotonicNow().time_since_epoch();
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    std::uint64_t now = ns > 0 ? static_cast<std::uint64_t>(ns) : 0;

    // Each client once, under the process that started first among those holding it.
    round_.clear();
    auto proc = lt::rooted(files_->root(), "/proc");
    for (const auto& file : drmFiles_) {
        auto text = lt::readFile(proc / std::to_string(file.process.pid) / "fdinfo" / std::to_string(file.fd), 1 << 16);
        if (!text) continue; // closed, or the process is gone
        auto usage = parseDrmFdinfo(*text);
        if (!usage || usage->engines.empty()) continue;
        // Moving the two strings out leaves `engines` intact, so the sum below can still be taken.
        ClientKey key{std::move(usage->driver), std::move(usage->pdev), usage->clientId};
        std::uint64_t engineTime = usage->engineTime();
        auto [it, inserted] = round_.try_emplace(std::move(key), Holder{file.process, engineTime});
        if (inserted) continue;
        Holder& holder = it->second;
        const auto& p = file.process;
        // Equal start times are settled by the lower pid, so the choice does not depend on the
        // order of the files.
        if (p.start < holder.process.start || (p.start == holder.process.start && p.pid < holder.process.pid))
            holder.process = p;
        // The descriptors are read one after another while the counter may be rising, so the
        // largest value is kept.
        holder.engineTime = std::max(holder.engineTime, engineTime);
    }

    for (const auto& [key, holder] : round_) {
        // A new client only sets its baseline and adds nothing in this reading.
        auto [client, isNewClient] = clients_.try_emplace(key);
        std::uint64_t added = 0;
        if (!isNewClient) {
            std::uint64_t grew =
                holder.engineTime > client->second.engineTime ? holder.engineTime - client->second.engineTime : 0;
            std::uint64_t elapsed = now > client->second.at ? now - client->second.at : 0;
            // With three engines busy for a whole second, `grew` is 3000000000 and `elapsed`
            // 1000000000, so one second is added. A counter that fell gives 0.
            added = std::min(grew, elapsed);
        }
        // Stored only after the difference is taken. A lower counter value is stored too, so later
        // growth counts from there.
        client->second = Client{holder.engineTime, now, generation_};

        auto [process, isNewProcess] = processes_.try_emplace(holder.process.pid);
        if (!isNewProcess && process->second.start != holder.process.start) {
            // A reused pid: leave it out of this reading, so that the next one finds it new instead of
            // comparing it with the previous process's total.
            process->second = Process{holder.process.start, 0, 0, true};
        } else if (isNewProcess) {
            process->second.start = holder.process.start;
        }
        process->second.total = saturatingAdd(process->second.total, added);
        process->second.seen = generation_;
    }

    // A client or process that shows up again after being dropped starts as new, without its
    // earlier baseline or total.
    std::erase_if(clients_, [&](const auto& item) { return item.second.seen != generation_; });
    std::erase_if(processes_, [&](const auto& item) { return item.second.seen != generation_; });
    for (auto& [pid, process] : processes_) {
        // The flag holds back one reading only; clearing it here lets the next one report the pid.
        if (process.reused) {
            process.reused = false;
            continue;
        }
        times[pid] = process.total;
    }
    return times;
}

} // namespace tavrix::platform
