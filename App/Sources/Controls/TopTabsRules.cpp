/*
 * Works out the tab strip's titles, padding and widths from the arguments alone, with no stored
 * state.
 */
#include "Controls/TopTabsRules.hpp"

#include <algorithm>

namespace tavrix::app {

bool TopTabsRules::showsTitle(bool stripShowsTitles, bool compact, bool on) {
    if (stripShowsTitles) return true;
    return compact && on;
}

int TopTabsRules::padding(bool showsTitle, bool compact) {
    if (showsTitle) return 9;
    return compact ? 4 : 10;
}

bool TopTabsRules::stripShowsTitles(bool compact, double titledWidth, double offeredWidth) {
    // Half a unit of slack: titles 200.4 wide still fit in 200.
    return !compact && titledWidth <= offeredWidth + 0.5;
}

double TopTabsRules::compactShare(double stripWidth, double onTabWidth, int tabCount, double spacing,
                                  double naturalWidth) {
    if (tabCount <= 1) return naturalWidth;
    // Strip 300, on tab 100, 5 tabs, spacing 4: 184 to share, so 46 each.
    double spare = stripWidth - onTabWidth - spacing * (tabCount - 1);
    return std::max(naturalWidth, spare / (tabCount - 1));
}

} // namespace tavrix::app
