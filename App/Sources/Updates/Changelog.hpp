#pragma once

#include "Vocabulary/Palette.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::app {

/// The release notes the app carries: product areas, kinds of change and the releases, newest first.
/// Decoded strictly from "changelog.json" in the resource folder "Changelog": a required key that is
/// missing or a value of the wrong JSON type anywhere makes the whole changelog unusable; unknown keys are
/// ignored.
struct Changelog {
    struct Area {
        std::string name;
        std::string light;
        std::string dark;
        std::string symbol;
        bool operator==(const Area&) const = default;
    };
    struct Kind {
        std::string name;
        std::string color;
        bool operator==(const Kind&) const = default;
    };
    struct Item {
        std::string area;
        std::string kind;
        std::string title;
        std::string text;
        std::optional<std::string> image; ///< a picture's file name in the resource folder
        bool operator==(const Item&) const = default;
    };
    struct Release {
        std::string version;
        std::int64_t build = 0;
        std::string date;
        std::string title;
        std::string summary;
        std::vector<Item> items;
        bool operator==(const Release&) const = default;
    };

    std::map<std::string, Area, std::less<>> areas;
    std::map<std::string, Kind, std::less<>> kinds;
    std::vector<Release> releases;

    /// The first release, in file order, whose version is exactly `version`.
    const Release* release(std::string_view version) const;
    /// The colour pair of an area; none when the key is not in `areas` (the views then draw the secondary
    /// colour).
    std::optional<AdaptiveColor> color(std::string_view area) const;
    /// The colour of a kind, or of "#0071E3" when the key is not in `kinds`.
    std::uint32_t kindColor(std::string_view kind) const;

    /// A hexadecimal colour: "#" characters at either end are dropped, then an optional "+" and base-16
    /// digits that fit in 32 bits; anything else is 0 (black). The low 24 bits are red, green and blue.
    static std::uint32_t hex(std::string_view text);

    bool operator==(const Changelog&) const = default;
};

/// Decodes a changelog document; none when it is not JSON or does not follow the format.
std::optional<Changelog> decodeChangelog(std::string_view json);

} // namespace tavrix::app
