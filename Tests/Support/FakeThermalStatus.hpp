/*
 * Reports the thermal level the test last stored, which is nominal until it sets another.
 */
#pragma once

#include "TavrixKit/Platform/ThermalStatus.hpp"

namespace tavrix::test {

class FakeThermalStatus final : public platform::ThermalStatus {
public:
    platform::ThermalLevel level = platform::ThermalLevel::nominal;
    platform::ThermalLevel read() override { return level; }
};

} // namespace tavrix::test
