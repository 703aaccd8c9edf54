#pragma once

#include "TavrixKit/Platform/ConnectionStatistics.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrix::test {

/// Connection statistics whose events a test sends: `add`, `describe`, `count` and `remove` call the
/// reader's handlers as the facility would. Queries are answered at once (after `onQuery` has sent the events
/// of that refresh) unless `answerQueries` is off; then they wait for `answerPending()`.
class FakeConnectionStatistics final : public platform::ConnectionStatistics {
public:
    bool startSucceeds = true;
    bool answerQueries = true;
    std::function<void()> onQuery;
    int queries = 0;

    bool start(Handlers h) override {
        if (!startSucceeds) return false;
        handlers = std::move(h);
        return true;
    }

    void queryAll(std::function<void()> done) override {
        ++queries;
        if (onQuery) onQuery();
        if (answerQueries) {
            done();
        } else {
            pending.push_back(std::move(done));
        }
    }

    void answerPending() {
        auto waiting = std::move(pending);
        pending.clear();
        for (auto& done : waiting)
            done();
    }

    void add(Source s) { handlers.added(s); }
    void describe(Source s, std::optional<std::int32_t> pid, std::optional<std::int32_t> effectivePID = std::nullopt,
                  std::optional<std::string> name = std::nullopt) {
        handlers.described(s, Description{pid, effectivePID, std::move(name)});
    }
    void count(Source s, std::optional<std::uint64_t> received, std::optional<std::uint64_t> sent) {
        handlers.counted(s, Counts{received, sent});
    }
    void remove(Source s) { handlers.removed(s); }

    /// A connection of `pid` that is announced, described and counted in one go.
    void open(Source s, std::int32_t pid, std::uint64_t received = 0, std::uint64_t sent = 0) {
        add(s);
        describe(s, pid, std::nullopt, "proc" + std::to_string(pid));
        count(s, received, sent);
    }

    Handlers handlers;
    std::vector<std::function<void()>> pending;
};

} // namespace tavrix::test
