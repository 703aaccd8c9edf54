#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::platform {

/// One hardware-monitoring chip under /sys/class/hwmon.
struct HwmonChip {
    std::filesystem::path dir; ///< the folder that holds its attribute files
    std::string name;          ///< its "name" file
    std::uint32_t index = 0;   ///< N of "hwmonN"
};

/// N of "hwmonN"; absent for any other name.
std::optional<std::uint32_t> parseHwmonIndex(std::string_view folderName);

/// N of an attribute "<kind>N_<item>" ("temp3_input" with kind "temp" and item "input" gives 3); absent for any
/// other name.
std::optional<std::uint32_t> parseHwmonChannel(std::string_view fileName, std::string_view kind, std::string_view item);

/// A sysfs value in millidegrees or micro-units brought to its unit ("45500" divided by 1000 is 45.5); absent when
/// the text is not a whole number.
std::optional<double> parseScaled(std::string_view text, double divisor);

/// The chips under root/sys/class/hwmon, in index order. A chip whose attributes live in its "device" folder
/// (older drivers) is listed with that folder.
std::vector<HwmonChip> listHwmonChips(const std::filesystem::path& root);

/// The channel numbers N of `dir`'s "<kind>N_<item>" files, ascending.
std::vector<std::uint32_t> hwmonChannels(const std::filesystem::path& dir, std::string_view kind,
                                         std::string_view item);

/// "<kind>N_<item>".
std::string hwmonAttribute(std::string_view kind, std::uint32_t channel, std::string_view item);

} // namespace tavrix::platform
