#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix::platform {

/// One request or reply of the management controller's user client: 80 bytes, little-endian.
using SMCBlock = std::array<std::uint8_t, 80>;

/// The fields of a parameter block that requests and replies use.
struct SMCParams {
    std::uint32_t key = 0;                ///< offset 0: four characters, the first in the most significant byte
    std::uint32_t dataSize = 0;           ///< offset 28
    std::uint32_t dataType = 0;           ///< offset 32: four characters, the first in the most significant byte
    std::uint8_t result = 0;              ///< offset 40: 0 means success
    std::uint8_t command = 0;             ///< offset 42
    std::array<std::uint8_t, 32> bytes{}; ///< offset 48: the value

    bool operator==(const SMCParams&) const = default;
};

inline constexpr std::uint8_t kSMCReadKeyInfo = 9;
inline constexpr std::uint8_t kSMCReadValue = 5;
inline constexpr std::uint8_t kSMCKeyNotFound = 132;

/// Every byte not named in `SMCParams` is 0.
SMCBlock packSMCBlock(const SMCParams& params);
SMCParams unpackSMCBlock(const SMCBlock& block);

/// The first four bytes of `code`, the first in the most significant byte; a shorter code leaves the low
/// bytes 0 ("FNum" is 0x464E756D).
std::uint32_t fourCharCode(std::string_view code);
/// The four bytes of a code, most significant first.
std::string fourCharString(std::uint32_t code);

/// The connection to the management controller's user client.
class SMCConnection {
public:
    virtual ~SMCConnection() = default;
    /// Sends one block to the struct method of selector 2 and returns the reply; absent when the call fails.
    virtual std::optional<SMCBlock> call(const SMCBlock& request) = 0;
};

} // namespace tavrix::platform
