#pragma once

// Per-connection byte counts as a stream of events: a new connection (source) is announced, then described
// (which process owns it), then its cumulative counts arrive whenever they change, and finally it is removed.
// The Linux backend (LinuxConnectionStatistics) turns sock_diag dumps of TCP sockets into the same events.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tavrix::platform {

class ConnectionStatistics {
public:
    /// One watched connection. A handle is never reused for another connection.
    using Source = std::uint64_t;

    /// Who owns a connection. A field the facility does not know is absent.
    struct Description {
        std::optional<std::int32_t> pid;
        /// The process the connection works for when another one opened it on its behalf.
        std::optional<std::int32_t> effectivePID;
        std::optional<std::string> name; ///< the owning process's name
    };

    /// A connection's cumulative byte counts since it was opened.
    struct Counts {
        std::optional<std::uint64_t> received;
        std::optional<std::uint64_t> sent;
    };

    /// What the facility calls. Calls come from one thread at a time, in the order in which the facility saw
    /// them; for one source, `added` comes first and `removed` last (nothing follows it).
    struct Handlers {
        std::function<void(Source)> added;
        std::function<void(Source, const Description&)> described;
        std::function<void(Source, const Counts&)> counted;
        std::function<void(Source)> removed;
    };

    /// Once destroyed, the facility calls no handler and is not running one.
    virtual ~ConnectionStatistics() = default;

    /// Starts watching every connection and reporting it to `handlers`. False when the facility cannot watch;
    /// then no handler is ever called.
    virtual bool start(Handlers handlers) = 0;

    /// Asks for fresh counts of every connection. `done` is called once the handler calls of that refresh have
    /// been made, from the facility's thread (possibly before this call returns). Several queries may be pending;
    /// each `done` is called once, unless the facility is destroyed first.
    virtual void queryAll(std::function<void()> done) = 0;
};

} // namespace tavrix::platform
