#pragma once

#include "TavrixKit/Platform/LoginItem.hpp"

#include <atomic>
#include <string>

namespace tavrix::platform {

/// A login item held in memory; `refuse` makes every request fail and leaves the state as it was, as a
/// system that refuses or defers the registration does.
class FakeLoginItem final : public LoginItem {
public:
    bool enabled() override { return on; }
    bool setEnabled(bool value) override {
        ++requests;
        if (refuse) return false;
        on = value;
        return true;
    }

    std::atomic<bool> on{false};
    std::atomic<bool> refuse{false};
    std::atomic<int> requests{0};
    /// What `problem()` says; set before the item is used.
    std::string problemText;
    std::string problem() override { return problemText; }
};

} // namespace tavrix::platform
