/*
 * Turns raw system values into numbers and fixed-size C character buffers into well-formed UTF-8
 * strings. Both stringFromCBuffer overloads end in the same decoder, which runs on the bytes
 * before the first NUL.
 */
#include "TavrixKit/SystemValues.hpp"

#include <cstring>

namespace tavrix {

std::optional<std::int64_t> sysctlInt(std::string_view name, platform::SystemValues& values) {
    auto raw = values.read(name);
    // More than 8 bytes cannot fit the result, so such a value counts as unreadable.
    if (!raw || raw->size() > 8) return std::nullopt;
    // Four bytes go through a signed 32-bit integer so that a negative value keeps its sign: FF FF
    // FF FF gives -1.
    if (raw->size() == 4) {
        std::int32_t narrow = 0;
        std::memcpy(&narrow, raw->data(), 4);
        return narrow;
    }
    std::int64_t wide = 0;
    // An empty value gives 0; the copy is skipped because data() may then be null.
    if (!raw->empty()) std::memcpy(&wide, raw->data(), raw->size());
    return wide;
}

namespace {

void appendReplacement(std::string& out) {
    out += "\xEF\xBF\xBD";
}

/// UTF-8 decoding that replaces each maximal invalid subpart by one U+FFFD (the Unicode recommended practice).
std::string decodeUTF8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    while (i < n) {
        unsigned char b0 = at(i);
        if (b0 < 0x80) {
            out += static_cast<char>(b0);
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            length = 2;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            length = 3;
            if (b0 == 0xE0) low = 0xA0;
            if (b0 == 0xED) high = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            length = 4;
            if (b0 == 0xF0) low = 0x90;
            if (b0 == 0xF4) high = 0x8F;
        } else {
            appendReplacement(out);
            ++i;
            continue;
        }
        std::size_t j = 1;
        for (; j < length; ++j) {
            if (i + j >= n) break;
            unsigned char b = at(i + j);
            unsigned char lo = j == 1 ? low : 0x80;
            unsigned char hi = j == 1 ? high : 0xBF;
            if (b < lo || b > hi) break;
        }
        if (j == length) {
            out.append(bytes.substr(i, length));
        } else {
            appendReplacement(out);
        }
        // j counts the bytes accepted, lead byte included. For F0 9F 41 it is 2, so one U+FFFD
        // stands for F0 9F and 41 is decoded on the next turn.
        i += j;
    }
    return out;
}

} // namespace

std::string stringFromCBuffer(std::span<const char> buffer) {
    std::string_view bytes(buffer.data(), buffer.size());
    // Without a NUL, find gives npos and the whole buffer is kept, so a completely filled buffer
    // needs no terminator.
    bytes = bytes.substr(0, bytes.find('\0'));
    return decodeUTF8(bytes);
}

std::string stringFromCBuffer(std::span<const signed char> buffer) {
    return stringFromCBuffer(std::span<const char>(reinterpret_cast<const char*>(buffer.data()), buffer.size()));
}

} // namespace tavrix
