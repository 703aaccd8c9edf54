/*
 * Answers each power-mode read with a copy of the state the test last stored.
 */
#pragma once

#include "TavrixKit/Platform/PowerMode.hpp"

namespace tavrix::test {

class FakePowerMode final : public platform::PowerMode {
public:
    platform::PowerModeState state;
    platform::PowerModeState read() override { return state; }
};

} // namespace tavrix::test
