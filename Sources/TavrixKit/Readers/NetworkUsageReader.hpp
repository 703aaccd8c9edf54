#pragma once

#include "TavrixKit/Platform/ConnectionStatistics.hpp"
#include "TavrixKit/Support/SerialWorker.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tavrix {

/// Bytes each process received and sent over its connections since the previous read.
///
/// The connection statistics report connections and their cumulative counts on the reader's own serial queue;
/// every access to the connection table happens there. `read()` asks for fresh counts, waits for them a short
/// while and reports each connection's bytes once, under the process that owns it.
class NetworkUsageReader {
public:
    /// Byte counts since the previous read.
    struct Usage {
        std::uint64_t received = 0;
        std::uint64_t sent = 0;
        bool operator==(const Usage&) const = default;
    };

    /// The label of the queue on which connection events are handled.
    static constexpr std::string_view queueLabel = "com.ferrowind.tavrix.network-usage";
    /// How long `read()` waits for fresh counts before it reports what has arrived.
    static constexpr std::chrono::milliseconds queryWait{500};

    /// A reader watching `statistics`; absent when there are no statistics or they cannot start.
    static std::unique_ptr<NetworkUsageReader> create(std::unique_ptr<platform::ConnectionStatistics> statistics);

    ~NetworkUsageReader();
    NetworkUsageReader(const NetworkUsageReader&) = delete;
    NetworkUsageReader& operator=(const NetworkUsageReader&) = delete;

    /// Per process, the bytes since the previous read. Empty on the first call: bytes a connection carried
    /// before it are never reported. Blocks for at most `queryWait` waiting for fresh counts (plus the time to
    /// walk the table); counts that arrive later are reported by the next read.
    std::unordered_map<std::int32_t, Usage> read();

private:
    using Source = platform::ConnectionStatistics::Source;

    struct Connection {
        std::int32_t pid = 0; ///< 0 until the connection is described
        std::string name;     ///< "" until described
        std::uint64_t received = 0;
        std::uint64_t sent = 0;
        std::uint64_t countedReceived = 0;
        std::uint64_t countedSent = 0;
        bool closed = false;
    };

    NetworkUsageReader();
    void describe(Source source, const platform::ConnectionStatistics::Description& description);
    void count(Source source, const platform::ConnectionStatistics::Counts& counts);

    // Declared in this order so that the statistics go first when the reader is destroyed.
    std::unique_ptr<SerialWorker> queue_;
    std::unordered_map<Source, Connection> connections_;
    bool started_ = false;
    std::unique_ptr<platform::ConnectionStatistics> manager_;
};

} // namespace tavrix
