#pragma once

#include <functional>

namespace tavrix::app {

/// The two optional permissions the first run offers: capturing other apps' sound and Bluetooth. Linux has
/// no per-app permission to ask for, so the app runs without a source and the page never shows; tests give
/// a fake. Main thread only; a request answers through its callback on the main thread.
class PermissionSource {
public:
    enum class Status { granted, denied, notAsked };

    virtual ~PermissionSource() = default;
    virtual Status soundStatus() const = 0;
    /// Asks for the sound permission; `done` runs once the request has ended (its answer is not used).
    virtual void requestSound(std::function<void()> done) = 0;
    virtual Status bluetoothStatus() const = 0;
    /// Asks for Bluetooth; `done` gets the status afterwards.
    virtual void requestBluetooth(std::function<void(Status)> done) = 0;
};

} // namespace tavrix::app
