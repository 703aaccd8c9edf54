#pragma once

#include "TavrixKit/Platform/PathMonitor.hpp"
#include "TavrixKit/Readers/NetworkReader.hpp"

#include <memory>
#include <mutex>

namespace tavrix {

/// The current kind of internet connection, kept up to date by a path monitor started on the first read.
/// One per process; the monitor runs until the object is destroyed.
class NetworkPath {
public:
    /// `monitor` is not started until the first call of `current()`.
    explicit NetworkPath(std::unique_ptr<platform::PathMonitor> monitor);
    ~NetworkPath();
    NetworkPath(const NetworkPath&) = delete;
    NetworkPath& operator=(const NetworkPath&) = delete;

    /// The latest kind; `other` until the monitor first reports. The first call starts the monitor.
    /// Safe to call from any thread.
    ConnectionKind current();

    /// Kind of one path state: `offline` unless satisfied; else the first interface type it uses, in the order
    /// Wi-Fi, wired Ethernet, cellular; `other` when it uses none of them.
    static ConnectionKind kind(const platform::NetworkPathState& path);

private:
    void store(ConnectionKind kind);

    std::mutex lock_;
    ConnectionKind kind_ = ConnectionKind::other;
    std::once_flag started_;
    std::unique_ptr<platform::PathMonitor> monitor_;
};

} // namespace tavrix
