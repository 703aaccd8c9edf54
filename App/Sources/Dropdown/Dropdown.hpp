#pragma once

#include "TavrixKit/Live/LiveSnapshot.hpp"
#include "Vocabulary/Metric.hpp"
#include "Vocabulary/Section.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrix::app {

/// The dropdown panel's rules: its tabs and stored page, which page each tile opens, the apps using the
/// most, the fan figure, the metric pages' app lists and the quit toast.
struct Dropdown {
    /// The nine tabs: every page but Insights, in page order.
    static const std::vector<Section::Kind>& tabs();
    /// The page a stored "dropdownTab" shows: the page of that exact name when it is a tab, else Overview.
    static Section::Kind selection(std::string_view stored);
    /// The page a metric's tile or tray item opens (temperature opens CPU).
    static Section::Kind pageFor(Metric::Kind metric);
    /// The help of a tile that opens `page`.
    static std::string tileHelp(Section::Kind page);

    /// The first four apps using the most at most: the Overview's "Using the most" rows.
    static std::vector<AppUsage> busiest(const LiveSnapshot& snapshot);

    /// The fan figure: ("None", "") without fans, else the fastest as "2.4k" / "950" with "rpm".
    static std::pair<std::string, std::string> fanValue(const std::vector<double>& rpm);

    /// The list title of a metric page.
    static std::string pageTitle(Section::Kind page);
    /// The apps of a metric page: the candidates with a ranking value above 0, ranked, at most five.
    static std::vector<AppUsage> pageApps(Section::Kind page, const LiveSnapshot& snapshot);

    /// "<name> quit · <memory> freed".
    static std::string quitToast(const AppUsage& app);

    /// The header's button while an update waits: "Update ready · <version>", the version on one line.
    static std::string updateLabel(std::string_view version);
    /// Its help: "Install Tavrix <version>".
    static std::string updateHelp(std::string_view version);
};

} // namespace tavrix::app
