/*
 * Converts SMCParams to and from the 80-byte block, and four-character codes to and from integers.
 * Packing and unpacking use the same offsets, so a change in one must be made in the other. Shifts
 * fix the block's byte order whatever the host's.
 */
#include "TavrixKit/Platform/SMCConnection.hpp"

#include <algorithm>

namespace tavrix::platform {

namespace {
void put32(SMCBlock& b, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
std::uint32_t get32(const SMCBlock& b, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(b[at + i]) << (8 * i);
    return v;
}
} // namespace

SMCBlock packSMCBlock(const SMCParams& p) {
    SMCBlock b{};
    put32(b, 0, p.key);
    put32(b, 28, p.dataSize);
    put32(b, 32, p.dataType);
    b[40] = p.result;
    b[42] = p.command;
    std::copy(p.bytes.begin(), p.bytes.end(), b.begin() + 48);
    return b;
}

SMCParams unpackSMCBlock(const SMCBlock& b) {
    SMCParams p;
    p.key = get32(b, 0);
    p.dataSize = get32(b, 28);
    p.dataType = get32(b, 32);
    p.result = b[40];
    p.command = b[42];
    // Offset 48 to the end is exactly the 32 bytes that the value array holds.
    std::copy(b.begin() + 48, b.end(), p.bytes.begin());
    return p;
}

std::uint32_t fourCharCode(std::string_view code) {
    std::uint32_t v = 0;
    // Shifts run 24, 16, 8, 0; the unsigned char cast keeps bytes above 0x7F from sign-extending
    // over their neighbours.
    for (std::size_t i = 0; i < 4 && i < code.size(); ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(code[i])) << (24 - 8 * i);
    return v;
}

std::string fourCharString(std::uint32_t code) {
    std::string s(4, '\0');
    for (std::size_t i = 0; i < 4; ++i)
        s[i] = static_cast<char>(code >> (24 - 8 * i));
    return s;
}

} // namespace tavrix::platform
