/*
 * Tells whether the machine saves power and whether it runs on external power. The first answer
 * comes over D-Bus and is kept between reads, the second is read from sysfs on each read. One
 * mutex covers the bus connection and the kept answer, and ask must be called with it held.
 */
#include "TavrixKit/Platform/Linux/LinuxPowerMode.hpp"

#include "TavrixKit/Platform/Linux/LinuxSysfs.hpp"
#include "TavrixKit/Platform/Linux/LinuxText.hpp"

#include <sdbus-c++/sdbus-c++.h>

#include <exception>

namespace tavrix::platform {

using namespace linux_text;

// The first online supply settles it; otherwise the absence of a system battery does. An offline
// "Mains" beside a battery gives false, the same supply without a battery gives true.
bool externalPower(const std::filesystem::path& root) {
    bool battery = false;
    for (const auto& supply : sysfs::entries(root / "sys/class/power_supply")) {
        auto type = readLine(supply / "type");
        if (!type) continue;
        auto kind = trim(*type);
        if (kind == "Mains" || kind == "USB") {
            auto online = readLine(supply / "online");
            if (online && trim(*online) == "1") return true;
        } else if (kind == "Battery") {
            auto scope = readLine(supply / "scope");
            // A battery without a scope file counts as the system's.
            if (!scope || trim(*scope) != "Device") battery = true;
        }
    }
    return !battery;
}

LinuxPowerMode::LinuxPowerMode(std::filesystem::path root, std::chrono::milliseconds timeout,
                               std::chrono::steady_clock::duration askEvery)
    : root_(std::move(root)), timeout_(timeout), askEvery_(askEvery) {}

LinuxPowerMode::~LinuxPowerMode() = default;

std::optional<std::string> LinuxPowerMode::activeProfile() {
    std::lock_guard lock(mutex_);
    return ask();
}

std::optional<std::string> LinuxPowerMode::ask() {
    // The daemon's current name first, then its older one.
    static constexpr std::pair<const char*, const char*> kNames[] = {
        {"org.freedesktop.UPower.PowerProfiles", "/org/freedesktop/UPower/PowerProfiles"},
        {"net.hadess.PowerProfiles", "/net/hadess/PowerProfiles"},
    };
    try {
        if (!connection_) connection_ = sdbus::createSystemBusConnection();
        for (const auto& [name, path] : kNames) {
            try {
                auto proxy = sdbus::createProxy(*connection_, name, path);
                sdbus::Variant value;
                proxy->callMethod("Get")
                    .onInterface("org.freedesktop.DBus.Properties")
                    .withTimeout(timeout_)
                    .withArguments(std::string(name), std::string("ActiveProfile"))
                    .storeResultsTo(value);
                if (value.containsValueOfType<std::string>()) return value.get<std::string>();
                // The service did answer, only with another type, so the older name is not tried
                // and the connection is kept.
                return std::nullopt;
            } catch (const std::exception&) {
                continue;
            }
        }
    } catch (const std::exception&) {
    }
    // Neither name answered: the bus itself may be gone, so the next question starts on a new connection.
    connection_.reset();
    return std::nullopt;
}

PowerModeState LinuxPowerMode::read() {
    PowerModeState state;
    {
        std::lock_guard lock(mutex_);
        const auto now = std::chrono::steady_clock::now();
        // The time is taken before the question, and a failed question counts too, so a missing
        // daemon is not asked on every turn. A question can wait out timeout_ once per name, by
        // default about a second in total.
        if (!askedAt_ || now - *askedAt_ >= askEvery_) {
            // An absent profile compares unequal to the text, so no answer means off.
            lowPower_ = ask() == "power-saver";
            askedAt_ = now;
        }
        state.lowPower = lowPower_;
    }
    state.externalPower = externalPower(root_);
    return state;
}

std::unique_ptr<PowerMode> makePowerMode() {
    return std::make_unique<LinuxPowerMode>();
}

} // namespace tavrix::platform
