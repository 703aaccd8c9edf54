#pragma once

#include "TavrixKit/Platform/BluetoothDevices.hpp"

#include <optional>

namespace tavrix::test {

/// Answers with whatever controller state the test sets; absent means "no Bluetooth".
class FakeBluetooth final : public platform::BluetoothDevices {
public:
    std::optional<platform::BluetoothController> state;
    int calls = 0;

    std::optional<platform::BluetoothController> controller() override {
        ++calls;
        return state;
    }
};

} // namespace tavrix::test
