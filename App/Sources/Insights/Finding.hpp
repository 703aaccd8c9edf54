#pragma once

#include "TavrixKit/History/InsightsReport.hpp"
#include "Vocabulary/Section.hpp"

#include <string>
#include <vector>

namespace tavrix::app {

/// One finding of the Insights page: a line, a second line that explains it, and the page it concerns.
/// Identified by its title.
struct Finding {
    std::string title;
    std::string detail;
    Section section = Section::overview;

    const std::string& id() const { return title; }

    /// The findings of a report, in display order (CPU time, memory, disk writes, busiest day, network,
    /// device charges), as far as each rule's condition holds; empty when nothing stands out.
    static std::vector<Finding> make(const InsightsReport& report);

    bool operator==(const Finding&) const = default;
};

} // namespace tavrix::app
