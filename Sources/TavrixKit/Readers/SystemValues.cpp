/*
 * Turns raw system values and fixed-size C buffers into integers and text.
 */
#include "TavrixKit/Readers/SystemValues.hpp"

#include "TavrixKit/Support/UTF8.hpp"

#include <cstring>

namespace tavrix {

std::optional<std::int64_t> sysctlInt(std::string_view name, platform::SystemValues& values) {
    auto raw = values.read(name);
    if (!raw || raw->size() > 8) return std::nullopt;
    if (raw->size() == 4) {
        // Going through a signed 32-bit number keeps the sign: four FF bytes give -1, where
        // copying them into the zeroed 64-bit number would give 4294967295.
        std::int32_t narrow = 0;
        std::memcpy(&narrow, raw->data(), 4);
        return narrow;
    }
    std::int64_t wide = 0;
    if (!raw->empty()) std::memcpy(&wide, raw->data(), raw->size());
    return wide;
}

std::string stringFromCBuffer(std::span<const char> buffer) {
    std::string_view bytes(buffer.data(), buffer.size());
    // Without a NUL, find() returns npos and substr() then keeps the whole buffer.
    bytes = bytes.substr(0, bytes.find('\0'));
    return validUTF8(bytes);
}

std::string stringFromCBuffer(std::span<const signed char> buffer) {
    return stringFromCBuffer(std::span<const char>(reinterpret_cast<const char*>(buffer.data()), buffer.size()));
}

} // namespace tavrix
