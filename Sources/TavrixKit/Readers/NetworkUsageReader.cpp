/*
 * Turns running byte totals per connection into the bytes each process gained between two reads.
 * The handlers set up in `create` post every event to the serial queue, where it updates one entry
 * of the connection table. `read` requests new counts, waits for the completion or the timeout,
 * then walks the table on that same queue, so the table needs no lock. The walk sums growth by
 * pid, moves the baselines forward and drops closed connections.
 */
#include "TavrixKit/Readers/NetworkUsageReader.hpp"

#include <cstdint>
#include <utility>

namespace tavrix {

using platform::ConnectionStatistics;

namespace {

/// The bytes a cumulative count gained over the part already counted; 0 when the count went backwards.
std::uint64_t growth(std::uint64_t count, std::uint64_t counted) {
    // Unsigned subtraction would wrap if a count restarted: 200 after 1000 gives 0 here, while
    // 1500 after 1000 gives 500.
    return count > counted ? count - counted : 0;
}

void add(std::uint64_t& total, std::uint64_t bytes) {
    // Tests the room left before adding, because the sum itself could wrap; a total that would
    // overflow stays at UINT64_MAX.
    total = total > UINT64_MAX - bytes ? UINT64_MAX : total + bytes;
}

} // namespace

NetworkUsageReader::NetworkUsageReader() : queue_(std::make_unique<SerialWorker>(queueLabel)) {}

NetworkUsageReader::~NetworkUsageReader() {
    // No handler runs once the statistics are gone; then the queue runs what was posted and ends.
    manager_.reset();
    queue_->stop();
}

std::unique_ptr<NetworkUsageReader> NetworkUsageReader::create(std::unique_ptr<ConnectionStatistics> statistics) {
    if (!statistics) return nullptr;
    std::unique_ptr<NetworkUsageReader> reader(new NetworkUsageReader());
    NetworkUsageReader* self = reader.get();

    // The handlers hold a bare pointer to the reader, which is why the destructor drops the
    // statistics before anything else. They touch only the queue and the table, so they work even
    // though `manager_` is set after `start`.
    ConnectionStatistics::Handlers handlers;
    handlers.added = [self](Source source) {
        self->queue_->post([self, source] { self->connections_[source] = Connection{}; });
    };
    handlers.described = [self](Source source, const ConnectionStatistics::Description& description) {
        self->queue_->post([self, source, description] { self->describe(source, description); });
    };
    handlers.counted = [self](Source source, const ConnectionStatistics::Counts& counts) {
        self->queue_->post([self, source, counts] { self->count(source, counts); });
    };
    handlers.removed = [self](Source source) {
        // Only marks the entry: erasing it here would lose the bytes counted since the last read.
        // The next `read` reports them and then erases it.
        self->queue_->post([self, source] {
            auto it = self->connections_.find(source);
            if (it != self->connections_.end()) it->second.closed = true;
        });
    };
    if (!statistics->start(std::move(handlers))) return nullptr;
    reader->manager_ = std::move(statistics);
    return reader;
}

void NetworkUsageReader::describe(Source source, const ConnectionStatistics::Description& description) {
    auto& connection = connections_[source];
    std::int32_t effective = description.effectivePID.value_or(0);
    // The effective pid wins when it is at least 1. Otherwise the plain pid is used, and 0 if that
    // is absent too, which `read` leaves out of its result.
    connection.pid = effective >= 1 ? effective : description.pid.value_or(0);
    connection.name = description.name.value_or("");
}

void NetworkUsageReader::count(Source source, const ConnectionStatistics::Counts& counts) {
    auto& connection = connections_[source];
    connection.received = counts.received.value_or(0);
    connection.sent = counts.sent.value_or(0);
}

std::unordered_map<std::int32_t, NetworkUsageReader::Usage> NetworkUsageReader::read() {
    // The completion may come after we stopped waiting, so it owns what it signals.
    struct Signal {
        std::mutex mutex;
        std::condition_variable cv;
        bool done = false;
    };
    auto signal = std::make_shared<Signal>();
    manager_->queryAll([signal] {
        std::lock_guard lock(signal->mutex);
        signal->done = true;
        signal->cv.notify_all();
    });
    {
        std::unique_lock lock(signal->mutex);
        signal->cv.wait_for(lock, queryWait, [&] { return signal->done; });
    }

    std::unordered_map<std::int32_t, Usage> result;
    // `sync` returns only after the walk has run, so capturing the local `result` by reference is
    // sound.
    queue_->sync([this, &result] {
        for (auto it = connections_.begin(); it != connections_.end();) {
            Connection& c = it->second;
            if (started_ && c.pid >= 1) {
                Usage& usage = result[c.pid];
                add(usage.received, growth(c.received, c.countedReceived));
                add(usage.sent, growth(c.sent, c.countedSent));
            }
            if (c.closed) {
                it = connections_.erase(it);
            } else {
                // The next read measures from here: totals of 1000, then 1500, report 500 once.
                c.countedReceived = c.received;
                c.countedSent = c.sent;
                ++it;
            }
        }
        // Set only after the first walk, which stores baselines and reports nothing.
        started_ = true;
    });
    return result;
}

} // namespace tavrix
