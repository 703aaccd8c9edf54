#pragma once

#include "TavrixKit/Platform/PathMonitor.hpp"

#include <atomic>
#include <utility>

namespace tavrix::test {

/// Keeps the handler it is started with; `deliver` plays a path update on the caller's thread.
class FakePathMonitor final : public platform::PathMonitor {
public:
    std::atomic<int> starts{0};

    void start(Handler handler) override {
        handler_ = std::move(handler);
        ++starts;
    }
    void deliver(const platform::NetworkPathState& path) {
        if (handler_) handler_(path);
    }

private:
    Handler handler_;
};

} // namespace tavrix::test
