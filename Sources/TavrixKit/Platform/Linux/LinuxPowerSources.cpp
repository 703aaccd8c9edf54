/*
 * Turns the kernel's power supply entries into battery property dictionaries. Each query takes a
 * fresh snapshot with readPowerSupplies, picks the first system battery and converts its
 * micro-unit figures, using a voltage where the driver reports energy instead of charge. A figure
 * that cannot be derived is left out of the dictionary. Nothing is kept between queries except the
 * root path.
 */
#include "TavrixKit/Platform/Linux/LinuxPowerSources.hpp"

#include "TavrixKit/Platform/Linux/LinuxText.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace tavrix::platform {

namespace lt = linux_text;

namespace {

// Stripped while parsing, so lookups use the bare key, such as "TYPE".
constexpr std::string_view kPrefix = "POWER_SUPPLY_";

/// A whole number from a derived figure; absent when it does not fit.
std::optional<std::int64_t> rounded(double v) {
    // std::llround has no defined result outside the 64-bit range, which ends near 9.22e18; the
    // bound stays just below that.
    if (!std::isfinite(v) || std::fabs(v) >= 9.0e18) return std::nullopt;
    return static_cast<std::int64_t>(std::llround(v));
}

bool isExternalType(std::string_view type) {
    return type == "Mains" || type.starts_with("USB");
}

bool isDeviceScope(const PowerSupply& s) {
    return s.text("SCOPE") == "Device";
}

/// Volts (in mV) that turn this battery's energy figures (µWh, µW) into charge figures (mAh, mA): the present
/// voltage, else the design minimum.
std::optional<double> conversionMillivolts(const PowerSupply& b) {
    // Values of zero or less are passed over, because the result is used as a divisor. 11400000 µV
    // gives 11400 mV.
    for (auto key : {"VOLTAGE_NOW", "VOLTAGE_AVG", "VOLTAGE_MIN_DESIGN"}) {
        if (auto uv = b.integer(key); uv && *uv > 0) return static_cast<double>(*uv) / 1000.0;
    }
    return std::nullopt;
}

/// A charge figure in mAh from "CHARGE_<what>" (µAh), else from "ENERGY_<what>" (µWh) at the conversion voltage.
std::optional<std::int64_t> milliampHours(const PowerSupply& b, std::string_view what, std::optional<double> mv) {
    std::string key = "CHARGE_";
    key += what;
    if (auto uah = b.integer(key)) return rounded(static_cast<double>(*uah) / 1000.0);
    key = "ENERGY_";
    key += what;
    // µWh divided by mV gives mAh: 45600000 / 11400 = 4000.
    if (auto uwh = b.integer(key); uwh && mv) return rounded(static_cast<double>(*uwh) / *mv);
    return std::nullopt;
}

/// A current in mA with the registry's sign (negative while discharging), from "CURRENT_<when>" (µA), else
/// from "POWER_<when>" (µW) at the conversion voltage.
std::optional<std::int64_t> milliamps(const PowerSupply& b, std::string_view when, std::optional<double> mv) {
    std::optional<double> ma;
    std::string key = "CURRENT_";
    key += when;
    if (auto ua = b.integer(key)) {
        ma = static_cast<double>(*ua) / 1000.0;
    } else {
        key = "POWER_";
        key += when;
        if (auto uw = b.integer(key); uw && mv) ma = static_cast<double>(*uw) / *mv;
    }
    if (!ma) return std::nullopt;
    // Drivers disagree on the sign: some report a magnitude, some a negative value while discharging.
    if (b.isDischarging()) *ma = -std::fabs(*ma);
    // In any other state, such as full, the driver's own sign stays.
    if (b.isCharging()) *ma = std::fabs(*ma);
    return rounded(*ma);
}

// The driver's percentage is taken as it is; otherwise it is derived, with one voltage for both
// figures: 3000 of 4000 mAh gives 75. A full charge of 0 yields no value.
std::optional<std::int64_t> percent(const PowerSupply& b) {
    if (auto capacity = b.integer("CAPACITY")) return capacity;
    auto mv = conversionMillivolts(b);
    auto now = milliampHours(b, "NOW", mv);
    auto full = milliampHours(b, "FULL", mv);
    if (now && full && *full > 0) return rounded(100.0 * static_cast<double>(*now) / static_cast<double>(*full));
    return std::nullopt;
}

std::optional<std::int64_t> minutes(const PowerSupply& b, std::string_view key) {
    // Whole minutes, cut off rather than rounded: 119 seconds give 1.
    if (auto seconds = b.integer(key)) return *seconds / 60;
    return std::nullopt;
}

// An absent value leaves the key out instead of storing a null.
template <class T> void put(PowerProperties& dict, const char* key, const std::optional<T>& value) {
    if (value) dict[key] = *value;
}

} // namespace

// The view points into the stored property, so it must not outlive the supply or a change to that
// entry.
std::optional<std::string_view> PowerSupply::text(std::string_view key) const {
    auto it = properties.find(key);
    if (it == properties.end()) return std::nullopt;
    return std::string_view(it->second);
}

std::optional<std::int64_t> PowerSupply::integer(std::string_view key) const {
    auto t = text(key);
    if (!t) return std::nullopt;
    return lt::parseI64(*t);
}

bool PowerSupply::isSystemBattery() const {
    // A missing scope does not equal "Device", so such a battery counts as the system's.
    return text("TYPE") == "Battery" && !isDeviceScope(*this);
}

bool PowerSupply::isOnlineExternalPower() const {
    auto type = text("TYPE");
    if (!type || !isExternalType(*type) || isDeviceScope(*this)) return false;
    auto online = integer("ONLINE");
    return online && *online != 0;
}

// "POWER_SUPPLY_STATUS=Charging" becomes STATUS with the value Charging. Lines without the prefix
// are skipped, and of a repeated key the last one stays.
std::map<std::string, std::string, std::less<>> parsePowerSupplyUevent(std::string_view text) {
    std::map<std::string, std::string, std::less<>> out;
    lt::forEachLine(text, [&](std::string_view line) {
        line = lt::trim(line);
        if (!line.starts_with(kPrefix)) return;
        auto kv = lt::splitKeyValue(line.substr(kPrefix.size()), '=');
        if (!kv || kv->first.empty()) return;
        out.insert_or_assign(std::string(kv->first), std::string(kv->second));
    });
    return out;
}

std::vector<PowerSupply> readPowerSupplies(const std::filesystem::path& root) {
    std::vector<PowerSupply> supplies;
    std::error_code ec;
    std::filesystem::directory_iterator it(lt::rooted(root, "/sys/class/power_supply"), ec), end;
    // The error code keeps the walk from throwing: a missing directory gives an empty list, and an
    // error on the way ends it with the supplies read so far.
    for (; !ec && it != end; it.increment(ec)) {
        const auto dir = it->path();
        PowerSupply supply;
        supply.name = dir.filename().string();
        if (auto uevent = lt::readFile(dir / "uevent", 1 << 16)) supply.properties = parsePowerSupplyUevent(*uevent);
        // Falls back to the separate file, since without a type a supply counts neither as a
        // battery nor as external power.
        if (!supply.properties.contains("TYPE")) {
            if (auto type = lt::readLine(dir / "type")) supply.properties["TYPE"] = *type;
        }
        if (supply.properties.empty()) continue;
        supplies.push_back(std::move(supply));
    }
    // Directory order is unspecified; sorting makes firstSystemBattery pick the same one each
    // time, BAT0 before BAT1.
    std::sort(supplies.begin(), supplies.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return supplies;
}

std::optional<double> supplyWatts(const PowerSupply& s) {
    if (auto uw = s.integer("POWER_NOW")) return std::fabs(static_cast<double>(*uw)) / 1e6;
    auto uv = s.integer("VOLTAGE_NOW");
    auto ua = s.integer("CURRENT_NOW");
    // µV times µA is 1e-12 W: 12000000 × 2000000 / 1e12 = 24 W. The factors are converted first so
    // that the product cannot overflow an integer.
    if (uv && ua) return std::fabs(static_cast<double>(*uv) * static_cast<double>(*ua)) / 1e12;
    return std::nullopt;
}

// Positive while the battery delivers power and negative while it charges, the reverse of the sign
// used by milliamps.
std::optional<double> batteryWatts(const PowerSupply& battery) {
    auto w = supplyWatts(battery);
    if (!w) return std::nullopt;
    if (battery.isDischarging()) return *w;
    if (battery.isCharging()) return -*w;
    // Full, not charging or unknown: the driver's magnitude says nothing about its direction.
    if (*w == 0) return 0.0;
    return std::nullopt;
}

PowerProperties batteryRegistry(const PowerSupply& b, bool externalConnected) {
    PowerProperties p = PowerProperties::object();
    if (auto present = b.integer("PRESENT")) p["BatteryInstalled"] = *present != 0;
    put(p, "CurrentCapacity", percent(b));

    auto mv = conversionMillivolts(b);
    put(p, "DesignCapacity", milliampHours(b, "FULL_DESIGN", mv));
    put(p, "FullChargeCapacity", milliampHours(b, "FULL", mv));
    put(p, "RemainingCapacity", milliampHours(b, "NOW", mv));

    // Unlike the conversion voltage, this one does not fall back to the design minimum, which is
    // not a measurement.
    std::optional<std::int64_t> voltage;
    if (auto uv = b.integer("VOLTAGE_NOW"))
        voltage = rounded(static_cast<double>(*uv) / 1000.0);
    else if (auto avg = b.integer("VOLTAGE_AVG"))
        voltage = rounded(static_cast<double>(*avg) / 1000.0);
    put(p, "Voltage", voltage);
    put(p, "InstantAmperage", milliamps(b, "NOW", mv));
    put(p, "Amperage", milliamps(b, "AVG", mv));

    // Passed in by the caller, because it depends on all supplies and not on this battery alone.
    p["ExternalConnected"] = externalConnected;
    p["IsCharging"] = b.isCharging();
    put(p, "CycleCount", b.integer("CYCLE_COUNT"));
    // The kernel gives tenths of a degree Celsius, the dictionary holds hundredths: 305 becomes
    // 3050.
    if (auto tenths = b.integer("TEMP")) put(p, "Temperature", rounded(static_cast<double>(*tenths) * 10.0));
    put(p, "AvgTimeToEmpty", minutes(b, "TIME_TO_EMPTY_AVG"));
    put(p, "AvgTimeToFull", minutes(b, "TIME_TO_FULL_AVG"));
    return p;
}

// Takes the momentary time estimates, where batteryRegistry takes the averaged ones.
PowerProperties batteryDescription(const PowerSupply& b) {
    PowerProperties d = PowerProperties::object();
    d["Type"] = "InternalBattery";
    put(d, "Current Capacity", percent(b));
    put(d, "Time to Empty", minutes(b, "TIME_TO_EMPTY_NOW"));
    put(d, "Time to Full Charge", minutes(b, "TIME_TO_FULL_NOW"));
    return d;
}

bool onExternalPower(const std::vector<PowerSupply>& supplies) {
    bool listsExternal = false;
    for (const auto& s : supplies) {
        if (s.isOnlineExternalPower()) return true;
        auto type = s.text("TYPE");
        if (type && isExternalType(*type) && !isDeviceScope(s)) listsExternal = true;
    }
    // A listed but offline external supply is a clear no. Only when none is listed does a charging
    // system battery serve as the sign of external power.
    if (listsExternal) return false;
    return std::any_of(supplies.begin(), supplies.end(),
                       [](const PowerSupply& s) { return s.isSystemBattery() && s.isCharging(); });
}

// The pointer refers into the given list, which must stay alive and unchanged while it is used.
const PowerSupply* firstSystemBattery(const std::vector<PowerSupply>& supplies) {
    for (const auto& s : supplies)
        if (s.isSystemBattery()) return &s;
    return nullptr;
}

std::optional<PowerProperties> LinuxPowerSources::smartBattery() {
    // Battery and external power are judged from the same snapshot, so the two agree with each
    // other.
    auto supplies = readPowerSupplies(root_);
    const PowerSupply* battery = firstSystemBattery(supplies);
    if (!battery) return std::nullopt;
    return batteryRegistry(*battery, onExternalPower(supplies));
}

// Without a battery the list is empty but present, whereas smartBattery returns no value.
std::optional<std::vector<PowerProperties>> LinuxPowerSources::powerSourceDescriptions() {
    auto supplies = readPowerSupplies(root_);
    std::vector<PowerProperties> out;
    if (const PowerSupply* battery = firstSystemBattery(supplies)) out.push_back(batteryDescription(*battery));
    return out;
}

} // namespace tavrix::platform
