#pragma once

#include "Onboarding/PermissionSource.hpp"

#include <functional>

namespace tavrix::test {

/// Permissions held in two fields; a request answers at once with what `soundAfter` and `bluetoothAfter`
/// say the system decided.
class FakePermissionSource final : public app::PermissionSource {
public:
    Status sound = Status::notAsked;
    Status bluetooth = Status::notAsked;
    Status soundAfter = Status::granted;
    Status bluetoothAfter = Status::granted;
    int soundRequests = 0;
    int bluetoothRequests = 0;

    Status soundStatus() const override { return sound; }
    void requestSound(std::function<void()> done) override {
        ++soundRequests;
        sound = soundAfter;
        done();
    }
    Status bluetoothStatus() const override { return bluetooth; }
    void requestBluetooth(std::function<void(Status)> done) override {
        ++bluetoothRequests;
        bluetooth = bluetoothAfter;
        done(bluetooth);
    }
};

} // namespace tavrix::test
