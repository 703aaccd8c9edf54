#pragma once

#include "TavrixKit/Platform/ProcessTable.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavrix::test {

/// A process table whose processes a test sets directly. Counts the calls so tests can see what was read.
class FakeProcessTable final : public platform::ProcessTable {
public:
    struct Process {
        std::int32_t pid = 0;
        std::optional<platform::ProcessUsage> usage;   ///< absent: usage not readable
        std::optional<platform::ProcessOrigin> origin; ///< absent: path not readable
    };

    /// Listed in this order.
    std::vector<Process> processes;

    int usageCalls = 0;
    int originCalls = 0;
    /// What cores() answers (0: unknown).
    int coreCount = 0;
    /// The next listings fail: they list only the first `failedListingLength` processes and say they failed.
    bool failListing = false;
    std::size_t failedListingLength = 0;

    /// Adds (or replaces) a process with readable usage at `path`.
    Process& set(std::int32_t pid, std::string path, platform::ProcessUsage usage = {}) {
        Process* p = find(pid);
        if (!p) p = &processes.emplace_back();
        p->pid = pid;
        p->usage = usage;
        p->origin = platform::ProcessOrigin{std::move(path), std::nullopt};
        return *p;
    }
    Process* find(std::int32_t pid) {
        for (auto& p : processes)
            if (p.pid == pid) return &p;
        return nullptr;
    }
    void remove(std::int32_t pid) {
        std::erase_if(processes, [pid](const Process& p) { return p.pid == pid; });
    }

    void listPIDs(std::vector<std::int32_t>& pids) override {
        pids.clear();
        for (auto& p : processes) {
            if (failListing && pids.size() >= failedListingLength) break;
            pids.push_back(p.pid);
        }
    }
    bool listingFailed() const override { return failListing; }
    std::optional<platform::ProcessUsage> usage(std::int32_t pid, bool) override {
        ++usageCalls;
        Process* p = find(pid);
        if (!p || !p->usage) return std::nullopt;
        return p->usage;
    }
    std::optional<platform::ProcessOrigin> origin(std::int32_t pid) override {
        ++originCalls;
        Process* p = find(pid);
        if (!p) return std::nullopt;
        return p->origin;
    }
    int cores() override { return coreCount; }
};

} // namespace tavrix::test
