// Every /proc and /sys text parser of the CPU, memory, disk, volume and GPU backends over the same input,
// with the invariants their callers rely on.

#include "FuzzCheck.hpp"
#include "TavrixKit/Platform/Linux/LinuxBlockStorage.hpp"
#include "TavrixKit/Platform/Linux/LinuxCPUTicks.hpp"
#include "TavrixKit/Platform/Linux/LinuxHostMemory.hpp"
#include "TavrixKit/Platform/Linux/LinuxSystemValues.hpp"
#include "TavrixKit/Platform/Linux/LinuxVolumes.hpp"
#include "TavrixKit/Readers/SystemValues.hpp"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

using namespace tavrix::platform;

namespace {

// Walks the text one sequence at a time: the lead byte fixes the length, and the decoded code
// point is then checked for range. Empty text is valid.
bool isValidUTF8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto b0 = static_cast<unsigned char>(text[i]);
        std::size_t length = b0 < 0x80                  ? 1
                             : b0 >= 0xC2 && b0 <= 0xDF ? 2
                             : b0 >= 0xE0 && b0 <= 0xEF ? 3
                             : b0 >= 0xF0 && b0 <= 0xF4 ? 4
                                                        : 0;
        // A length of 0 marks a byte that can't start a sequence (0x80 to 0xC1, or above 0xF4).
        // The second test stops a sequence cut off by the end of the text before its missing bytes
        // are read.
        if (length == 0 || i + length > text.size()) return false;
        // The shift leaves just the payload bits of the lead byte: 0x1F for two bytes, 0x0F for
        // three, 0x07 for four. So C3 A9 starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
        std::uint32_t code = length == 1 ? b0 : b0 & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            auto b = static_cast<unsigned char>(text[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            code = (code << 6) | (b & 0x3F);
        }
        // Indexed by length. A code below its entry was encoded with more bytes than it needs: E0
        // 80 80 decodes to 0, under 0x800, and is refused. Surrogates are refused as well.
        static constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);

    parseProcStat(text);
    if (auto load = parseLoadAverage(text))
        for (double value : *load)
            require(std::isfinite(value) && value >= 0);

    auto meminfo = parseMeminfo(text);
    vmStatistics(meminfo, parseZramMemoryUsed(text).value_or(0), 4096);
    vmStatistics(meminfo, 0, 1);

    if (auto stall = parseMemoryPressure(text)) {
        require(stall->someAverage10 >= 0 && stall->someAverage10 <= 100);
        auto level = memoryPressureLevel(*stall);
        require(level == 1 || level == 2 || level == 4);
    }
    if (auto count = parseCPUListCount(text)) require(*count >= 0 && *count <= (1 << 20));

    parseDiskstats(text);

    auto mounts = parseMountinfo(text);
    std::set<std::pair<unsigned, unsigned>> devices;
    std::set<std::string> points;
    for (const auto& mount : volumeMounts(mounts)) {
        require(mount.source.starts_with("/dev/"));
        // insert().second is false for a repeat, so each device number, and below each mount
        // point, may appear only once among the volumes.
        require(devices.insert({mount.major, mount.minor}).second);
        require(points.insert(mount.mountPoint).second);
    }
    // front() needs a non-empty list. The added "/x" asks about a path beneath the mount point
    // rather than the mount point itself.
    if (!mounts.empty()) mountHolding(mounts, mounts.front().mountPoint + "/x");
    require(unescapeMountField(text).size() <= text.size());
    require(unescapeUdevName(text).size() <= text.size());

    // The span carries the size because the input has no terminating NUL, and may hold NULs of its
    // own that must not reach the result.
    auto name = tavrix::stringFromCBuffer(std::span<const char>(text.data(), text.size()));
    require(isValidUTF8(name) && name.find('\0') == std::string::npos);
    return 0;
}
