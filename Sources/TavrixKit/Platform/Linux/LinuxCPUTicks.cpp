/*
 * Turns the kernel's text counters into per-core ticks and load averages. The two parsers work on
 * text alone, while the class chooses the source: a file below its root, or the C library for the
 * load of the running system. Any failure to read or parse gives an absent result, not partial
 * numbers.
 */
#include "TavrixKit/Platform/Linux/LinuxCPUTicks.hpp"

#include "TavrixKit/Platform/Linux/LinuxText.hpp"

#include <cmath>
#include <cstdlib>

namespace tavrix::platform {

using namespace linux_text;

namespace {

/// "cpu" followed by one or more digits: a per-core line, not the "cpu" total.
bool isCoreLabel(std::string_view label) {
    if (label.size() <= 3 || label.substr(0, 3) != "cpu") return false;
    for (char c : label.substr(3))
        if (c < '0' || c > '9') return false;
    return true;
}

} // namespace

// A line "cpu0 10 1 5 100 20 2 3" gives user 10, nice 1, system 5 + 2 + 3 = 10 and idle 100 + 20 =
// 120. Text without per-core lines gives an empty list, not an absent one.
std::optional<std::vector<CoreTicks>> parseProcStat(std::string_view text) {
    std::vector<CoreTicks> cores;
    bool malformed = false;
    forEachLine(text, [&](std::string_view line) {
        // Returning from the lambda ends only the current line, so the flag makes the remaining
        // lines pass unread.
        if (malformed) return;
        std::string_view rest = line;
        if (!isCoreLabel(nextToken(rest))) return;
        // user nice system idle iowait irq softirq; steal and the guest fields are not used.
        std::uint64_t field[7] = {};
        int count = 0;
        // A line may end early: columns after idle that are missing stay 0, while fewer than four
        // make the whole text malformed.
        for (; count < 7; ++count) {
            std::string_view token = nextToken(rest);
            if (token.empty()) break;
            auto value = parseU64(token);
            if (!value) {
                malformed = true;
                return;
            }
            field[count] = *value;
        }
        if (count < 4) {
            malformed = true;
            return;
        }
        // Sums wrap at 2^64, a multiple of 2^32, so the low 32 bits stay exact.
        cores.push_back(CoreTicks{
            .user = static_cast<std::uint32_t>(field[0]),
            .system = static_cast<std::uint32_t>(field[2] + field[5] + field[6]),
            .idle = static_cast<std::uint32_t>(field[3] + field[4]),
            .nice = static_cast<std::uint32_t>(field[1]),
        });
    });
    if (malformed) return std::nullopt;
    return cores;
}

std::optional<std::array<double, 3>> parseLoadAverage(std::string_view text) {
    std::array<double, 3> load{};
    for (double& value : load) {
        auto number = parseDouble(nextToken(text));
        // Infinities, NaN and negative numbers are refused even though they may parse as doubles.
        if (!number || !std::isfinite(*number) || *number < 0) return std::nullopt;
        value = *number;
    }
    return load;
}

LinuxCPUTicks::LinuxCPUTicks(std::filesystem::path root) : root_(std::move(root)) {}

std::optional<std::vector<CoreTicks>> LinuxCPUTicks::perCoreTicks() {
    auto text = readFile(rooted(root_, "/proc/stat"));
    if (!text) return std::nullopt;
    return parseProcStat(*text);
}

std::optional<std::array<double, 3>> LinuxCPUTicks::loadAverage() {
    if (root_ == "/") {
        double load[3] = {0, 0, 0};
        // getloadavg returns how many averages it filled in, and fewer than three count as
        // failure.
        if (::getloadavg(load, 3) != 3) return std::nullopt;
        return std::array<double, 3>{load[0], load[1], load[2]};
    }
    auto text = readFile(rooted(root_, "/proc/loadavg"), 4096);
    if (!text) return std::nullopt;
    return parseLoadAverage(*text);
}

CPUTicks& systemCPUTicks() {
    // Built on the first call and shared by all callers until the program ends.
    static LinuxCPUTicks ticks;
    return ticks;
}

} // namespace tavrix::platform
