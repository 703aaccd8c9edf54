#pragma once

#include "TavrixKit/Alerts/AlertKind.hpp"
#include "Vocabulary/Format.hpp"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavrix::app {

/// One group of the Alerts pane: its kinds in display order, each with its settings title and line.
struct AlertGroup {
    struct Item {
        AlertKind kind;
        std::string title;
        std::optional<std::string> detail;
    };

    std::string id;
    std::string title;
    std::string detail;
    std::vector<Item> items;

    /// The five groups, built at each call so the Hot computer line shows the temperature unit in force.
    static std::vector<AlertGroup> all(DisplayUnits units);

    /// "Off" when no kind of the group is on, else "n of m".
    std::string count(const std::set<AlertKind>& enabled) const;
    /// On while at least one of its kinds is on.
    bool isOn(const std::set<AlertKind>& enabled) const;
    std::vector<AlertKind> kinds() const;
};

} // namespace tavrix::app
