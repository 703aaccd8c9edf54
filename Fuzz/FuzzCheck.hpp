#pragma once

#include <cstdlib>

/// Stops the fuzz run (a crash the fuzzer reports) when a property the target checks does not hold.
inline void require(bool condition) {
    if (!condition) std::abort();
}
