#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

namespace platform {
class SMCConnection;
}

/// Fan speeds and power figures of the management controller.
struct SMCSnapshot {
    std::vector<double> fanRPM;         ///< one per fan that answered, in fan order
    std::optional<double> systemWatts;  ///< "PSTR"
    std::optional<double> batteryWatts; ///< "PPBR"
    std::optional<double> chargerWatts; ///< "PDTR"

    bool operator==(const SMCSnapshot&) const = default;
};

/// A key's value as the controller returns it: its bytes and its type ("flt ", "ui8 ", "ui16"...).
struct SMCValue {
    std::vector<std::uint8_t> bytes;
    std::string type;

    bool operator==(const SMCValue&) const = default;
};

/// The value of a key of type "flt " (little-endian 32-bit float), "ui8 " or "ui16" (big-endian); absent for
/// any other type or too few bytes.
std::optional<double> decodeSMCNumber(const SMCValue& value);

/// Keeps a connection to the management controller and reads fan speeds and power keys.
class SMCReader {
public:
    /// Fan keys are four characters ("F9Ac"), so fans from index 10 up cannot be named.
    static constexpr std::size_t kMaxFans = 10;

    /// Absent when the controller's service cannot be found or opened (`connection` is null).
    static std::unique_ptr<SMCReader> create(std::unique_ptr<platform::SMCConnection> connection);

    explicit SMCReader(std::unique_ptr<platform::SMCConnection> connection);
    ~SMCReader();
    SMCReader(const SMCReader&) = delete;
    SMCReader& operator=(const SMCReader&) = delete;

    SMCSnapshot read();
    std::optional<double> readFloat(std::string_view key);

private:
    std::optional<SMCValue> read(std::string_view key);

    std::unique_ptr<platform::SMCConnection> connection_;
};

} // namespace tavrix
