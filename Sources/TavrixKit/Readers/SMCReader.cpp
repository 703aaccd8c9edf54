/*
 * Asks the management controller for values by key and turns them into fan speeds and power
 * figures. A snapshot names the keys, readFloat() fetches each figure through read(key), and
 * decodeSMCNumber() turns the returned bytes into a number according to their type. A key that
 * fails at any step is simply absent, and the power keys are still read when the fan count is not
 * available.
 */
#include "TavrixKit/Readers/SMCReader.hpp"

#include "TavrixKit/Platform/SMCConnection.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tavrix {

using platform::SMCParams;

std::optional<double> decodeSMCNumber(const SMCValue& value) {
    const auto& b = value.bytes;
    if (value.type == "flt " && b.size() >= 4) {
        // Shifting the bytes together gives the same number on a host of either byte order: 00 00
        // 80 3F becomes 0x3F800000, which is 1.0.
        std::uint32_t bits = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                             static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
        float f;
        std::memcpy(&f, &bits, sizeof f);
        // A controller that answers with a NaN or an infinity has no figure to give.
        if (!std::isfinite(f)) return std::nullopt;
        return static_cast<double>(f);
    }
    if (value.type == "ui8 " && b.size() >= 1) return static_cast<double>(b[0]);
    // The high byte comes first here, unlike in "flt ": 01 2C is 1 × 256 + 44 = 300.
    if (value.type == "ui16" && b.size() >= 2) return static_cast<double>(static_cast<std::uint16_t>(b[0] << 8 | b[1]));
    return std::nullopt;
}

std::unique_ptr<SMCReader> SMCReader::create(std::unique_ptr<platform::SMCConnection> connection) {
    if (!connection) return nullptr;
    return std::make_unique<SMCReader>(std::move(connection));
}

SMCReader::SMCReader(std::unique_ptr<platform::SMCConnection> connection) : connection_(std::move(connection)) {}

SMCReader::~SMCReader() = default;

std::optional<SMCValue> SMCReader::read(std::string_view key) {
    SMCParams request;
    request.key = platform::fourCharCode(key);
    request.command = platform::kSMCReadKeyInfo;
    // The key's size and type are asked for first, because the second request has to carry the
    // size and the decoder needs the type.
    auto info = connection_->call(platform::packSMCBlock(request));
    if (!info) return std::nullopt;
    SMCParams infoReply = platform::unpackSMCBlock(*info);
    if (infoReply.result != 0) return std::nullopt;

    const std::uint32_t size = infoReply.dataSize;
    std::string type = platform::fourCharString(infoReply.dataType);
    // The size comes from the reply and later sets how many bytes are copied, so it is checked
    // before it is used.
    if (size == 0 || size > 32) return std::nullopt;

    request.dataSize = size;
    request.command = platform::kSMCReadValue;
    auto value = connection_->call(platform::packSMCBlock(request));
    if (!value) return std::nullopt;
    SMCParams valueReply = platform::unpackSMCBlock(*value);
    if (valueReply.result != 0) return std::nullopt;

    return SMCValue{{valueReply.bytes.begin(), valueReply.bytes.begin() + size}, std::move(type)};
}

std::optional<double> SMCReader::readFloat(std::string_view key) {
    auto value = read(key);
    if (!value) return std::nullopt;
    return decodeSMCNumber(*value);
}

SMCSnapshot SMCReader::read() {
    SMCSnapshot snapshot;
    if (auto count = read("FNum"); count && !count->bytes.empty()) {
        const std::size_t fans = std::min<std::size_t>(count->bytes[0], kMaxFans);
        for (std::size_t i = 0; i < fans; ++i) {
            // A fan that gives no number is skipped, so a position in fanRPM is not a fan number:
            // if fan 0 fails and fan 1 answers, fan 1 is at position 0.
            if (auto rpm = readFloat("F" + std::to_string(i) + "Ac")) snapshot.fanRPM.push_back(*rpm);
        }
    }
    snapshot.systemWatts = readFloat("PSTR");
    snapshot.batteryWatts = readFloat("PPBR");
    snapshot.chargerWatts = readFloat("PDTR");
    return snapshot;
}

} // namespace tavrix
