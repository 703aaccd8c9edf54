/*
 * Finds hardware-monitoring chips in sysfs and the numbered attribute files inside them. The
 * folder listing gives the chips; a chip's folder then gives the channel numbers of one kind of
 * attribute, and such a number can be turned back into a file name. Nothing here keeps state, and
 * a folder that cannot be opened gives an empty list rather than an error.
 */
#include "TavrixKit/Platform/Linux/LinuxHwmon.hpp"

#include "TavrixKit/Platform/Linux/LinuxText.hpp"

#include <algorithm>
#include <system_error>

namespace tavrix::platform {

namespace lt = linux_text;

namespace {
std::optional<std::uint32_t> parseIndex(std::string_view digits) {
    // Nine digits hold at most 999999999, which fits 32 bits, so the parse below cannot overflow.
    // A sign, a space or no digits at all gives nothing.
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return lt::parseNumber<std::uint32_t>(digits);
}
} // namespace

std::optional<std::uint32_t> parseHwmonIndex(std::string_view folderName) {
    constexpr std::string_view kPrefix = "hwmon";
    if (!folderName.starts_with(kPrefix)) return std::nullopt;
    return parseIndex(folderName.substr(kPrefix.size()));
}

std::optional<std::uint32_t> parseHwmonChannel(std::string_view fileName, std::string_view kind,
                                               std::string_view item) {
    if (!fileName.starts_with(kind)) return std::nullopt;
    fileName.remove_prefix(kind.size());
    auto underscore = fileName.find('_');
    // The item must equal all that follows the first underscore: with kind "temp" and item "crit",
    // "temp1_crit_alarm" leaves "crit_alarm" and is turned down.
    if (underscore == std::string_view::npos || fileName.substr(underscore + 1) != item) return std::nullopt;
    return parseIndex(fileName.substr(0, underscore));
}

std::optional<double> parseScaled(std::string_view text, double divisor) {
    auto v = lt::parseI64(text);
    if (!v) return std::nullopt;
    return static_cast<double>(*v) / divisor;
}

std::vector<HwmonChip> listHwmonChips(const std::filesystem::path& root) {
    std::vector<HwmonChip> chips;
    std::error_code ec;
    std::filesystem::directory_iterator it(lt::rooted(root, "/sys/class/hwmon"), ec), end;
    // A filesystem error ends the loop without throwing, and the chips found so far are kept.
    for (; !ec && it != end; it.increment(ec)) {
        auto index = parseHwmonIndex(it->path().filename().string());
        if (!index) continue;
        HwmonChip chip{it->path(), {}, *index};
        auto name = lt::readLine(chip.dir / "name");
        if (!name) {
            chip.dir = it->path() / "device";
            name = lt::readLine(chip.dir / "name");
        }
        if (!name) continue;
        chip.name = *name;
        chips.push_back(std::move(chip));
    }
    // By number, not by text, which would put "hwmon10" before "hwmon2".
    std::sort(chips.begin(), chips.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
    return chips;
}

std::vector<std::uint32_t> hwmonChannels(const std::filesystem::path& dir, std::string_view kind,
                                         std::string_view item) {
    std::vector<std::uint32_t> channels;
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (auto n = parseHwmonChannel(it->path().filename().string(), kind, item)) channels.push_back(*n);
    }
    std::sort(channels.begin(), channels.end());
    return channels;
}

std::string hwmonAttribute(std::string_view kind, std::uint32_t channel, std::string_view item) {
    std::string s(kind);
    s += std::to_string(channel);
    s += '_';
    s += item;
    return s;
}

} // namespace tavrix::platform
