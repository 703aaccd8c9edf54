// DRM fdinfo text as /proc/PID/fdinfo/FD holds it: parse it and check what the parse promises.
#include "TavrixKit/Platform/Linux/LinuxGPUClients.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto usage = tavrix::platform::parseDrmFdinfo(text);
    if (!usage) return 0;
    std::uint64_t total = usage->engineTime();
    // Each engine is compared only with those before it, which still covers every pair once.
    for (std::size_t i = 0; i < usage->engines.size(); ++i) {
        const auto& engine = usage->engines[i];
        // rfind with position 0 matches at the start only, so "capacity-render" aborts while
        // "x-capacity-" passes.
        if (engine.name.empty() || engine.name.rfind("capacity-", 0) == 0) std::abort();
        // A total that wrapped round to less than one engine's time stops here.
        if (engine.nanoseconds > total) std::abort();
        for (std::size_t j = 0; j < i; ++j)
            if (usage->engines[j].name == engine.name) std::abort();
    }
    return 0;
}
