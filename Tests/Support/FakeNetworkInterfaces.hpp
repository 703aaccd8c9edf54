#pragma once

#include "TavrixKit/Platform/NetworkInterfaces.hpp"

namespace tavrix::test {

/// Answers whatever list a test sets; absent list = unreadable.
class FakeNetworkInterfaces final : public platform::NetworkInterfaces {
public:
    std::optional<std::vector<platform::InterfaceCounters>> list = std::vector<platform::InterfaceCounters>{};

    std::optional<std::vector<platform::InterfaceCounters>> countedInterfaces() override { return list; }
};

} // namespace tavrix::test
