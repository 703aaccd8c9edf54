#pragma once

#include "TavrixKit/Platform/SMCConnection.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tavrix::platform {

/// A key's answer: its type code ("flt ", "ui8 ") and value bytes (at most 32).
struct SMCKeyValue {
    std::uint32_t type = 0;
    std::vector<std::uint8_t> bytes;

    bool operator==(const SMCKeyValue&) const = default;
};

/// A "flt " value: the number as a little-endian 32-bit float.
SMCKeyValue smcFloat(double value);
/// A "ui8 " value, capped at 255.
SMCKeyValue smcUInt8(std::uint64_t value);

/// Answers one request block the way the controller does: command 9 gives the key's size and type, command 5
/// its value bytes (as many as the request asks for, at most the value's size); an unknown key or command gives
/// a non-zero result.
SMCBlock answerSMCRequest(const SMCBlock& request,
                          const std::function<std::optional<SMCKeyValue>(std::uint32_t key)>& lookUp);

/// Management-controller keys answered from hwmon and power-supply figures:
/// - "FNum" (ui8): the number of fan inputs (hwmon fanN_input); "F<i>Ac" (flt): fan i's speed in rpm, i < 10.
/// - "PSTR" (flt): the machine's power in W from an ACPI power meter (power*_average); without one, the
///   battery's draw while the machine runs on it.
/// - "PPBR" (flt): power drawn from the battery in W (negative while charging).
/// - "PDTR" (flt): power delivered by the online mains or USB supplies in W, when they report it.
/// A key without a real source does not answer.
class LinuxSMC final : public SMCConnection {
public:
    /// Absent when no key answers (no fan inputs, no power meter and no battery or charger power).
    static std::unique_ptr<LinuxSMC> open(std::filesystem::path root = "/");

    std::optional<SMCBlock> call(const SMCBlock& request) override;

    /// The present answer of a key; absent when it has none.
    std::optional<SMCKeyValue> value(std::uint32_t key) const;

private:
    LinuxSMC(std::filesystem::path root, std::vector<std::filesystem::path> fans,
             std::vector<std::filesystem::path> powerMeters);

    std::optional<double> meterWatts() const;

    std::filesystem::path root_;
    std::vector<std::filesystem::path> fans_;
    std::vector<std::filesystem::path> powerMeters_;
};

} // namespace tavrix::platform
