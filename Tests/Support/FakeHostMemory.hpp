#pragma once

#include "TavrixKit/Platform/HostMemory.hpp"

namespace tavrix::test {

/// Page statistics and a page size a test sets directly.
class FakeHostMemory final : public platform::HostMemory {
public:
    std::optional<platform::VMStatistics> stats;
    std::optional<std::uint64_t> size = 16384;

    std::optional<platform::VMStatistics> statistics() override { return stats; }
    std::optional<std::uint64_t> pageSize() override { return size; }
};

} // namespace tavrix::test
