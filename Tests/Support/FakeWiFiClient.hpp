#pragma once

#include "TavrixKit/Platform/WiFiClient.hpp"

namespace tavrix::test {

/// Reports the interface state a test sets; absent = no Wi-Fi interface.
class FakeWiFiClient final : public platform::WiFiClient {
public:
    std::optional<platform::WiFiInterfaceState> interface;

    std::optional<platform::WiFiInterfaceState> defaultInterface() override { return interface; }
};

} // namespace tavrix::test
