#pragma once

#include "TavrixKit/Platform/Registry.hpp"

#include <map>
#include <string>

namespace tavrix::test {

/// Registry services a test sets directly, by class name. A class that is not set matches no service;
/// one set to absent makes the look-up fail.
class FakeRegistry final : public platform::Registry {
public:
    std::map<std::string, std::optional<std::vector<std::optional<platform::Properties>>>, std::less<>> classes;

    std::optional<std::vector<std::optional<platform::Properties>>> matching(std::string_view className) override {
        auto it = classes.find(className);
        if (it == classes.end()) return std::vector<std::optional<platform::Properties>>{};
        return it->second;
    }
};

} // namespace tavrix::test
