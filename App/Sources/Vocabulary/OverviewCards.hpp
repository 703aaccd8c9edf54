#pragma once

#include "Vocabulary/Section.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {
class SettingsStore;
}

namespace tavrix::app {

/// The Overview page's cards: which of the six metric pages have one, in which order. The order is
/// "overviewCardOrder" (page names joined by ","); "overviewCard." + page set to false hides a card.
namespace OverviewCards {

/// The default card order, also the order in which pages missing from the stored text are appended.
const std::vector<Section>& defaultOrder();
/// The full card order: the stored metric pages in stored order (repeats kept, anything else dropped),
/// then every metric page not named, in default order.
std::vector<Section> ordered(std::optional<std::string_view> stored);
/// The pages whose cards are shown, in card order. Only a Boolean false hides a card.
std::vector<Section> visible(const SettingsStore& settings);
/// The order stored now (`ordered` of "overviewCardOrder").
std::vector<Section> ordered(const SettingsStore& settings);
/// The order as the editor lists it: `ordered` with repeats dropped (the first stays), so each row is a
/// page of its own and a drag never writes a page twice.
std::vector<Section> editorOrder(const SettingsStore& settings);
/// The text stored for an order: raw values joined by ",".
std::string joined(const std::vector<Section>& order);

} // namespace OverviewCards

} // namespace tavrix::app
