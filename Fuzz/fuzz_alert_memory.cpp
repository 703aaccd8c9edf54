// The stored alert memory is read back from the settings file at every launch, so its decoder must take any
// bytes: it either refuses them or yields a memory that encodes and decodes again to the same keys.

#include "TavrixKit/Alerts/AlertRules.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto memory = tavrix::AlertRules::Memory::decode(text);
    if (!memory) return 0;

    // Whatever decodes also prunes and re-encodes; the keys survive the trip (times may move by rounding).
    tavrix::AlertRules rules({});
    rules.memory = *memory;
    rules.prune(tavrix::wallTimeFromReferenceDate(0));
    auto again = tavrix::AlertRules::Memory::decode(memory->encode());
    if (!again || again->active != memory->active || again->lastFired.size() != memory->lastFired.size()) std::abort();
    for (const auto& [key, date] : memory->lastFired) {
        auto found = again->lastFired.find(key);
        if (found == again->lastFired.end()) std::abort();
        auto drift = found->second > date ? found->second - date : date - found->second;
        if (drift > std::chrono::microseconds(10)) std::abort();
    }
    return 0;
}
