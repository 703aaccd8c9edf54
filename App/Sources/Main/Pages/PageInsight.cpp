#include "Main/Pages/PageInsight.hpp"

#include "Vocabulary/NumberText.hpp"
#include "Vocabulary/PowerDraw.hpp"

#include <cmath>
#include <limits>

namespace tavrix::app {

namespace {

bool isUserApp(const AppUsage& app) {
    return app.identity.kind != AppIdentity::Kind::system;
}

/// A finite figure or nothing: a reading that is not a number counts as missing.
std::optional<double> finite(std::optional<double> value) {
    if (value && std::isfinite(*value)) return value;
    return std::nullopt;
}

/// The entry with the greatest value; on a tie the earliest wins. Entries for which `eligible` is false are
/// passed over.
template <class Value, class Eligible>
const AppUsage* largest(const std::vector<AppUsage>& apps, Value value, Eligible eligible) {
    const AppUsage* best = nullptr;
    double bestValue = 0;
    for (const AppUsage& app : apps) {
        if (!eligible(app)) continue;
        double v = value(app);
        if (!best || v > bestValue) {
            best = &app;
            bestValue = v;
        }
    }
    return best;
}

const AppUsage* firstUserApp(const std::vector<AppUsage>& apps) {
    for (const AppUsage& app : apps)
        if (isUserApp(app)) return &app;
    return nullptr;
}

std::uint64_t nonNegative(std::int64_t value) {
    return value < 0 ? 0 : static_cast<std::uint64_t>(value);
}

double orZero(std::optional<double> value) {
    return finite(value).value_or(0);
}

} // namespace

std::string percentNumber(std::optional<double> fraction) {
    if (!finite(fraction)) return kMissing;
    return fixed(*fraction * 100, 0);
}

std::optional<std::int64_t> batteryGainMinutes(double appWatts, double drawWatts, std::int64_t minutesToEmpty) {
    double rest = drawWatts - appWatts;
    if (!std::isfinite(rest) || rest < 0.1) return std::nullopt;
    double gain = appWatts * static_cast<double>(minutesToEmpty) / rest;
    if (!std::isfinite(gain)) return std::nullopt;
    gain = std::trunc(gain);
    // 2^63 is exactly representable; anything at or beyond it saturates.
    constexpr double kLimit = 9223372036854775808.0;
    if (gain >= kLimit) return std::numeric_limits<std::int64_t>::max();
    if (gain <= -kLimit) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(gain);
}

PageInsight PageInsight::cpu(const LiveSnapshot& s, DisplayUnits units) {
    double used = s.cpu ? orZero(s.cpu->total()) : 0;
    double cores = s.cpu && !s.cpu->perCore.empty() ? static_cast<double>(s.cpu->perCore.size()) : 1;
    const AppUsage* top = firstUserApp(s.apps);

    if (top && std::isfinite(top->cpu) && top->cpu >= 0.5 && top->cpu >= 0.4 * used * cores) {
        // The model writes either where the work goes ("mostly …") or how long memory has been growing; only
        // the first reads as what the app is doing right now.
        if (top->note && top->note->rfind("mostly ", 0) == 0)
            return {top->name + " is busy.", "It's " + *top->note + " right now. It drops back when it finishes."};
        return {top->name + " is busy.", "It is using most of the CPU right now."};
    }
    if (used < 0.25)
        return {"Your computer is mostly idle.",
                percentNumber(s.cpu ? std::optional<double>(s.cpu->idle) : std::nullopt) + "% of the CPU is free."};
    if (auto t = finite(s.cpuTemperature); t && *t >= 90)
        return {"The CPU is hot.", Format::temperature(*t, units).value + Format::temperature(*t, units).unit +
                                       " right now. Linux may slow it down to cool off."};
    return {"Normal load.", top ? top->name + " is the busiest app." : std::string()};
}

PageInsight PageInsight::memory(const LiveSnapshot& s) {
    for (const AppUsage& app : s.apps) {
        if (!isUserApp(app) || !app.note || app.note->rfind("growing", 0) != 0) continue;
        if (app.memoryChange && *app.memoryChange >= 1)
            return {"Memory is rising.", app.name + " grew " + Format::bytes(nonNegative(*app.memoryChange)) +
                                             " recently. Restarting it usually frees the memory."};
        break;
    }
    if (!s.memory) return {"Reading memory…", ""};
    switch (s.memory->pressure) {
    case MemoryPressure::normal:
    case MemoryPressure::unknown:
        return {"Plenty of room.", Format::bytes(s.memory->available()) + " is available for apps."};
    case MemoryPressure::warning:
    case MemoryPressure::critical:
        break;
    }
    std::vector<AppUsage> candidates;
    for (const auto* list : {&s.memoryHeavyApps, &s.apps})
        for (const AppUsage& app : *list)
            if (isUserApp(app)) candidates.push_back(app);
    const AppUsage* top = largest(
        candidates, [](const AppUsage& a) { return static_cast<double>(a.memory); },
        [](const AppUsage&) { return true; });
    if (!top) return {"Your computer is short on memory.", "Quitting apps you're not using will help."};
    return {"Your computer is short on memory.", top->name + " is using the most (" + Format::bytes(top->memory) +
                                                     "). Quitting apps you're not using will help."};
}

PageInsight PageInsight::gpu(const LiveSnapshot& s) {
    double load = s.gpu ? orZero(s.gpu->device) : 0;
    const AppUsage* top = largest(
        s.apps, [](const AppUsage& a) { return *a.gpu; },
        [](const AppUsage& a) { return isUserApp(a) && finite(a.gpu) && *a.gpu > 0.02; });

    if (load >= 0.9) {
        if (top) return {"The GPU is fully busy.", top->name + " is using " + percentNumber(top->gpu) + "% of it."};
        return {"The GPU is fully busy.", "Games, video and 3D apps can do this."};
    }
    if (load < 0.15) return {"The GPU is mostly idle.", "Linux always uses a little to draw the screen."};
    if (!top) return {"The GPU is working.", ""};
    return {top->name + " is using the GPU most.", percentNumber(top->gpu) + "% right now, " +
                                                       percentNumber(top->gpuAverage) +
                                                       "% on average over the last minute."};
}

PageInsight PageInsight::power(const LiveSnapshot& s) {
    const AppUsage* top = largest(
        s.apps, [](const AppUsage& a) { return orZero(a.watts); }, isUserApp);
    if (!top || !finite(top->watts) || *top->watts < 0.5)
        return {"Apps are using little power.", "Nothing is drawing much right now."};
    double watts = *top->watts;

    const auto& battery = s.battery;
    auto draw = finite(powerDraw(s));
    if (battery && !battery->onExternalPower && battery->minutesToEmpty && draw && watts < *draw) {
        auto gain = batteryGainMinutes(watts, *draw, *battery->minutesToEmpty);
        if (gain && *gain >= 5)
            return {"Quitting " + top->name + " would add about " + Format::duration(*gain) + " of battery.",
                    "Estimated from its share of your computer's power use right now."};
    }
    return {top->name + " is using the most power.", "About " + fixed(watts, 1) + " W right now (estimated)."};
}

PageInsight PageInsight::disk(const LiveSnapshot& s, DisplayUnits units) {
    if (s.diskAvailable && s.diskCapacity) {
        double capacity = std::max<double>(static_cast<double>(*s.diskCapacity), 1);
        if (static_cast<double>(*s.diskAvailable) / capacity < 0.1)
            return {"Your disk is almost full.", Format::joined(Format::capacity(nonNegative(*s.diskAvailable))) +
                                                     " left. Your computer slows down when it runs out of space."};
    }
    const AppUsage* top = largest(
        s.apps, [](const AppUsage& a) { return a.diskWriteRate; },
        [](const AppUsage& a) { return isUserApp(a) && std::isfinite(a.diskWriteRate); });
    if (top && top->diskWriteRate >= 5'000'000)
        return {top->name + " is writing a lot.",
                Format::joined(Format::rate(top->diskWriteRate, units)) + " right now."};
    if (s.diskAvailable)
        return {"The disk is quiet.", Format::joined(Format::capacity(nonNegative(*s.diskAvailable))) + " free."};
    return {"The disk is quiet.", ""};
}

PageInsight PageInsight::network(const LiveSnapshot& s, DisplayUnits units) {
    const auto& link = s.wifi;
    if (link && link->rssi <= -76)
        return {"The Wi-Fi signal is weak.",
                std::to_string(link->rssi) + " dBm. Moving closer to the router usually speeds things up."};

    const AppUsage* top = s.networkApps.empty() ? nullptr : &s.networkApps.front();
    if (std::isfinite(s.networkInPerSecond) && s.networkInPerSecond >= 5'000'000)
        return {"Downloading at " + Format::joined(Format::rate(s.networkInPerSecond, units)) + ".",
                top ? "Mostly " + top->name + "." : "Something is pulling in a lot of data right now."};
    if (std::isfinite(s.networkOutPerSecond) && s.networkOutPerSecond >= 2'000'000)
        return {"Uploading at " + Format::joined(Format::rate(s.networkOutPerSecond, units)) + ".",
                top ? "Mostly " + top->name + "." : "Backups and cloud sync often do this."};

    const AppUsage* hog = nullptr;
    std::uint64_t hogTotal = 0;
    for (const AppUsage& app : s.networkApps) {
        std::uint64_t total = app.networkInTotal + app.networkOutTotal;
        if (!hog || total > hogTotal) {
            hog = &app;
            hogTotal = total;
        }
    }
    if (hog && hogTotal > 100'000'000)
        return {hog->name + " has used the most data.", Format::bytes(hogTotal) + " since Tavrix started."};

    return {"The network is quiet.", link ? std::string(link->signal()) + " Wi-Fi signal." : std::string()};
}

} // namespace tavrix::app
