#pragma once

#include "TavrixKit/Support/FileCalls.hpp"

namespace tavrix {

/// The system calls the settings file store reads and writes with.
using SettingsFileCalls = FileCalls;

} // namespace tavrix
