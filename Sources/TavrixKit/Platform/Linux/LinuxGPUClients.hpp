#pragma once

// GPU time per process from DRM fdinfo (/proc/PID/fdinfo/FD of an fd open on /dev/dri/*).
//
// Every open DRM file is one client of the driver, named by "drm-client-id" (unique per device, which
// "drm-pdev" names). A client reached through several fds (dup, fork, fd passing) counts once, for the process
// that started first. Its busy time is the sum of its "drm-engine-<name>: N ns" lines; between two readings
// it adds at most the time that passed: the engines (graphics, compute, copy, video) run side by side, and a
// client keeping three of them busy still uses one GPU, not three.
//
// The time reported per process is what its clients added while we watched them, so it starts at 0 when a
// process is first seen and never goes back when a client closes or moves to another process: a client found
// late (the fd index lists fds only now and then) adds nothing for the time before. See
// docs/architecture/gpu-net.md.

#include "TavrixKit/Platform/GPUClients.hpp"
#include "TavrixKit/Platform/Linux/LinuxProcessFiles.hpp"
#include "TavrixKit/Support/Clock.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavrix::platform {

/// One engine's busy time, from a "drm-engine-<name>: N ns" line.
struct DrmEngineTime {
    std::string name;
    std::uint64_t nanoseconds = 0;
    bool operator==(const DrmEngineTime&) const = default;
};

/// What the fdinfo of a DRM fd tells about its client.
struct DrmClientUsage {
    std::string driver;         ///< "drm-driver"
    std::string pdev;           ///< "drm-pdev", empty when the ids are unique across devices
    std::uint64_t clientId = 0; ///< "drm-client-id"
    std::vector<DrmEngineTime> engines;

    /// All engines' busy time together (saturating).
    std::uint64_t engineTime() const;
    bool operator==(const DrmClientUsage&) const = default;
};

/// Parses /proc/PID/fdinfo/FD of a DRM fd. Absent when it has no valid "drm-client-id" (not a DRM client, or
/// a driver that keeps no statistics). Engine lines in another unit ("drm-cycles-*", "drm-engine-capacity-*")
/// are left out, and so is a repeated engine name.
std::optional<DrmClientUsage> parseDrmFdinfo(std::string_view text);

class LinuxGPUClients final : public GPUClients {
public:
    explicit LinuxGPUClients(std::shared_ptr<LinuxProcessFiles> files, const Clock& clock = SystemClock::shared());

    /// Cumulative GPU nanoseconds per process over the DRM clients of the user's processes (as `files` last
    /// listed them); empty when no DRM client is visible.
    GPUTimes gpuTime() override;

private:
    struct ClientKey {
        std::string driver;
        std::string pdev;
        std::uint64_t id = 0;
        bool operator==(const ClientKey&) const = default;
    };
    struct ClientKeyHash {
        std::size_t operator()(const ClientKey& key) const;
    };
    struct Client {
        std::uint64_t engineTime = 0; ///< as last read
        std::uint64_t at = 0;         ///< monotonic nanoseconds of that reading
        std::uint64_t seen = 0;
    };
    struct Holder {
        LinuxProcessFiles::ProcessKey process;
        std::uint64_t engineTime = 0;
    };
    struct Process {
        std::uint64_t start = 0;
        std::uint64_t total = 0; ///< GPU nanoseconds its clients added while watched
        std::uint64_t seen = 0;
        bool reused = false; ///< its pid belonged to another process in the previous reading
    };

    std::shared_ptr<LinuxProcessFiles> files_;
    const Clock& clock_;
    std::unordered_map<ClientKey, Client, ClientKeyHash> clients_;
    std::unordered_map<std::int32_t, Process> processes_;
    std::unordered_map<ClientKey, Holder, ClientKeyHash> round_;
    std::vector<LinuxProcessFiles::DrmFile> drmFiles_;
    std::uint64_t generation_ = 0;
};

} // namespace tavrix::platform
