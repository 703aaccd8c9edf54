#pragma once

// Per-connection byte counts from NETLINK_SOCK_DIAG: each query dumps the TCP sockets (IPv4 and IPv6) with
// their tcp_info and compares the dump with the previous one. A socket of the user's that is new becomes a new
// source, described with the process that holds its inode (from the shared fd index) and the name in
// /proc/PID/comm; changed counts (bytes received, bytes the peer acknowledged) become counts; a socket gone
// from the dump is removed. UDP has no such counters and is not watched.

#include "TavrixKit/Platform/ConnectionStatistics.hpp"
#include "TavrixKit/Platform/Linux/LinuxProcessFiles.hpp"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace tavrix::platform {

/// One socket of a sock_diag dump.
struct TcpSocketCounts {
    std::uint8_t family = 0; ///< AF_INET or AF_INET6
    std::uint8_t state = 0;  ///< TCP state (1 = established…)
    std::uint32_t uid = 0;
    std::uint64_t inode = 0;                    ///< 0 for a socket no file refers to any more
    std::uint64_t cookie = 0;                   ///< the kernel's unique id of the socket
    std::optional<std::uint64_t> bytesReceived; ///< tcpi_bytes_received, absent without (a long enough) tcp_info
    std::optional<std::uint64_t> bytesAcked;    ///< tcpi_bytes_acked
    /// The kernel's socket id (ports, addresses, interface, cookie), to ask for this one socket again.
    std::array<std::uint8_t, 48> id{};
    bool operator==(const TcpSocketCounts& other) const {
        return family == other.family && state == other.state && uid == other.uid && inode == other.inode &&
               cookie == other.cookie && bytesReceived == other.bytesReceived && bytesAcked == other.bytesAcked;
    }
};

/// What one receive buffer of a dump ends with.
enum class InetDiagBatch { more, done, failed };

/// Decodes one receive buffer of a sock_diag dump reply (to a SOCK_DIAG_BY_FAMILY or a TCPDIAG_GETSOCK
/// request), appending its sockets to `sockets`. Messages of another sequence number are skipped; an error
/// message, a malformed header or a failed end marker fail.
InetDiagBatch decodeInetDiagReply(std::span<const std::uint8_t> bytes, std::uint32_t sequence,
                                  std::vector<TcpSocketCounts>& sockets);

class LinuxConnectionStatistics final : public ConnectionStatistics {
public:
    /// Absent when the kernel answers no TCP sock_diag dump. `files` maps socket inodes to processes (and
    /// gives the /proc root); `uid` is whose sockets count (default: our real uid). With `oneWalk`, each query
    /// asks for IPv4 and IPv6 sockets in one request when the kernel takes it (else one request per family).
    static std::unique_ptr<LinuxConnectionStatistics> create(std::shared_ptr<LinuxProcessFiles> files,
                                                             std::optional<std::uint32_t> uid = std::nullopt,
                                                             bool oneWalk = true);
    ~LinuxConnectionStatistics() override;

    bool start(Handlers handlers) override;
    void queryAll(std::function<void()> done) override;

private:
    struct Tracked {
        Source source = 0;
        std::uint8_t family = 0;
        std::array<std::uint8_t, 48> id{};
        bool described = false;
        std::optional<std::uint64_t> received;
        std::optional<std::uint64_t> sent;
        std::uint64_t seen = 0;
    };
    struct SocketKey {
        std::uint64_t cookie = 0;
        std::uint64_t inode = 0;
        bool operator==(const SocketKey&) const = default;
    };
    struct SocketKeyHash {
        std::size_t operator()(const SocketKey& key) const { return key.cookie * 31 ^ key.inode; }
    };

    /// One walk over both families (the older request), or one family.
    enum class Request { bothFamilies, ipv4, ipv6 };

    LinuxConnectionStatistics(int socket, std::shared_ptr<LinuxProcessFiles> files, std::uint32_t uid);
    void run();
    void refresh();
    bool dump(Request kind, std::vector<TcpSocketCounts>& sockets);
    /// Asks again for each watched socket by its id (no walk over the kernel's tables); false on failure.
    bool lookUpTracked(std::vector<TcpSocketCounts>& sockets);
    /// The TCP lines of /proc/net/sockstat and sockstat6: they change when sockets come or go.
    std::string socketCensus() const;
    void describe(Tracked& tracked, const LinuxProcessFiles::ProcessKey& owner);

    int socket_ = -1;
    std::shared_ptr<LinuxProcessFiles> files_;
    std::uint32_t uid_ = 0;
    Handlers handlers_;

    // Worker state: touched only on the worker thread.
    std::unordered_map<SocketKey, Tracked, SocketKeyHash> tracked_;
    std::vector<TcpSocketCounts> sockets_;
    std::vector<std::uint64_t> newInodes_;
    std::vector<std::uint8_t> buffer_;
    std::uint32_t sequence_ = 0;
    bool bothFamilies_ = true;
    std::uint64_t generation_ = 0;
    std::string census_;
    std::optional<std::chrono::steady_clock::time_point> lastWalk_;
    Source nextSource_ = 1;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::function<void()>> pending_;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace tavrix::platform
