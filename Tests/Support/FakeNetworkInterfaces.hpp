#pragma once

#include "TavrixKit/Platform/NetworkInterfaces.hpp"

namespace tavrix::test {

/// Answers whatever list a test sets; absent list = unreadable.
class FakeNetworkInterfaces final : public platform::NetworkInterfaces {
public:
    std::optional<std::vector<platform::InterfaceCounters>> list = std::vector<platform::InterfaceCounters>{};

    std::optional<platform::WiredPort> wired;

    std::optional<std::vector<platform::InterfaceCounters>> countedInterfaces() override { return list; }
    std::optional<platform::WiredPort> wiredPort() override { return wired; }
};

} // namespace tavrix::test
