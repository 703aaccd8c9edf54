// A sock_diag dump reply as one receive buffer holds it; the first four bytes choose the sequence number.
#include "TavrixKit/Platform/Linux/LinuxConnectionStatistics.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    std::uint32_t sequence;
    std::memcpy(&sequence, data, sizeof sequence);
    std::vector<tavrix::platform::TcpSocketCounts> sockets;
    tavrix::platform::decodeInetDiagReply({data + 4, size - 4}, sequence, sockets);
    // Every socket needs a message header and its record.
    if (sockets.size() > (size - 4) / (16 + 72)) std::abort();
    return 0;
}
