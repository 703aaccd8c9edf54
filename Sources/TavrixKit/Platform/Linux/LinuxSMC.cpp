/*
 * Answers system-controller key requests from hwmon sensor files and power-supply figures. A
 * request block is unpacked, its key is looked up through a function, and either the key's size
 * and type or its bytes are packed into the reply. The paths of the fan inputs and power meters
 * are gathered once, when the object is opened, while the figures behind them are read anew at
 * each lookup. The digit in a fan's key is an index into that gathered list, so its meaning stays
 * fixed for the object's life.
 */
#include "TavrixKit/Platform/Linux/LinuxSMC.hpp"

#include "TavrixKit/Platform/Linux/LinuxHwmon.hpp"
#include "TavrixKit/Platform/Linux/LinuxPowerSources.hpp"
#include "TavrixKit/Platform/Linux/LinuxText.hpp"

#include <algorithm>
#include <cstring>

namespace tavrix::platform {

namespace lt = linux_text;

namespace {
constexpr std::uint8_t kSMCError = 1;

std::optional<double> readScaled(const std::filesystem::path& file, double divisor) {
    auto line = lt::readLine(file);
    if (!line) return std::nullopt;
    return parseScaled(*line, divisor);
}
} // namespace

SMCKeyValue smcFloat(double value) {
    float f = static_cast<float>(value);
    std::uint32_t bits;
    // Copies the float's bit pattern instead of converting its number: 1.0 becomes 0x3F800000,
    // which the loop stores as 00 00 80 3F. Shifting puts the low byte first whatever the host's
    // byte order.
    std::memcpy(&bits, &f, sizeof bits);
    SMCKeyValue v{fourCharCode("flt "), std::vector<std::uint8_t>(4)};
    for (std::size_t i = 0; i < 4; ++i)
        v.bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
    return v;
}

SMCKeyValue smcUInt8(std::uint64_t value) {
    // Capped before narrowing: 300 gives 255, where the cast alone would wrap to 44.
    return {fourCharCode("ui8 "), {static_cast<std::uint8_t>(std::min<std::uint64_t>(value, 255))}};
}

SMCBlock answerSMCRequest(const SMCBlock& request,
                          const std::function<std::optional<SMCKeyValue>(std::uint32_t key)>& lookUp) {
    SMCParams in = unpackSMCBlock(request);
    SMCParams out;
    out.key = in.key;
    out.command = in.command;
    if (in.command != kSMCReadKeyInfo && in.command != kSMCReadValue) {
        out.result = kSMCError;
        return packSMCBlock(out);
    }
    auto value = lookUp(in.key);
    // A value larger than the reply's byte array counts as not found, which keeps the copy below
    // within bounds.
    if (!value || value->bytes.empty() || value->bytes.size() > out.bytes.size()) {
        out.result = kSMCKeyNotFound;
        return packSMCBlock(out);
    }
    if (in.command == kSMCReadKeyInfo) {
        out.dataSize = static_cast<std::uint32_t>(value->bytes.size());
        out.dataType = value->type;
    } else {
        // A request may ask for less than the whole value: 2 bytes of a 4-byte float copies its
        // first two.
        const std::size_t n = std::min<std::size_t>(in.dataSize, value->bytes.size());
        std::copy_n(value->bytes.begin(), n, out.bytes.begin());
        out.dataSize = in.dataSize;
    }
    return packSMCBlock(out);
}

std::unique_ptr<LinuxSMC> LinuxSMC::open(std::filesystem::path root) {
    std::vector<std::filesystem::path> fans, meters;
    for (const auto& chip : listHwmonChips(root)) {
        // Fan numbers run on across chips: two fans on the first chip and one on the second become
        // F0Ac, F1Ac and F2Ac.
        for (auto n : hwmonChannels(chip.dir, "fan", "input"))
            fans.push_back(chip.dir / hwmonAttribute("fan", n, "input"));
        if (chip.name == "power_meter") {
            for (auto n : hwmonChannels(chip.dir, "power", "average"))
                meters.push_back(chip.dir / hwmonAttribute("power", n, "average"));
        }
    }
    std::unique_ptr<LinuxSMC> smc(new LinuxSMC(std::move(root), std::move(fans), std::move(meters)));
    // Individual fan speeds need no probe here, since FNum answers as soon as one fan input was
    // found.
    for (auto key : {"FNum", "PSTR", "PPBR", "PDTR"})
        if (smc->value(fourCharCode(key))) return smc;
    return nullptr;
}

LinuxSMC::LinuxSMC(std::filesystem::path root, std::vector<std::filesystem::path> fans,
                   std::vector<std::filesystem::path> powerMeters)
    : root_(std::move(root)), fans_(std::move(fans)), powerMeters_(std::move(powerMeters)) {}

std::optional<SMCBlock> LinuxSMC::call(const SMCBlock& request) {
    return answerSMCRequest(request, [this](std::uint32_t key) { return value(key); });
}

std::optional<double> LinuxSMC::meterWatts() const {
    // Stays absent until one meter can be read, so "no reading" is kept apart from a true 0 W.
    // hwmon gives microwatts, hence the divisor: 45000000 is 45 W.
    std::optional<double> total;
    for (const auto& file : powerMeters_)
        if (auto w = readScaled(file, 1e6)) total = total.value_or(0) + *w;
    return total;
}

std::optional<SMCKeyValue> LinuxSMC::value(std::uint32_t key) const {
    const std::string k = fourCharString(key);
    if (k == "FNum") {
        if (fans_.empty()) return std::nullopt;
        return smcUInt8(fans_.size());
    }
    if (k[0] == 'F' && k[1] >= '0' && k[1] <= '9' && k[2] == 'A' && k[3] == 'c') {
        const std::size_t i = static_cast<std::size_t>(k[1] - '0');
        if (i >= fans_.size()) return std::nullopt;
        if (auto rpm = readScaled(fans_[i], 1)) return smcFloat(*rpm);
        return std::nullopt;
    }
    if (k == "PSTR") {
        if (auto w = meterWatts()) return smcFloat(*w);
        // Running on the battery, the battery's draw is the machine's.
        auto supplies = readPowerSupplies(root_);
        const PowerSupply* battery = firstSystemBattery(supplies);
        // With external power online the battery's draw need not be the whole machine's, so the
        // key stays unanswered.
        if (!battery || !battery->isDischarging() || onExternalPower(supplies)) return std::nullopt;
        if (auto w = batteryWatts(*battery)) return smcFloat(*w);
        return std::nullopt;
    }
    if (k == "PPBR") {
        auto supplies = readPowerSupplies(root_);
        const PowerSupply* battery = firstSystemBattery(supplies);
        if (!battery) return std::nullopt;
        if (auto w = batteryWatts(*battery)) return smcFloat(*w);
        return std::nullopt;
    }
    if (k == "PDTR") {
        std::optional<double> total;
        for (const auto& s : readPowerSupplies(root_))
            if (s.isOnlineExternalPower())
                if (auto w = supplyWatts(s)) total = total.value_or(0) + *w;
        if (total) return smcFloat(*total);
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace tavrix::platform
