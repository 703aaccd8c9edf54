/*
 * Works out which metric pages get an Overview card and in what order, from a comma-separated
 * settings text plus one Boolean per page. The text parser does the main work: the settings
 * overload feeds it, and the visible and editor lists each filter that result. Nothing is cached,
 * so each call reads the settings again.
 */
#include "Vocabulary/OverviewCards.hpp"

#include "TavrixKit/Settings/SettingsStore.hpp"

#include <algorithm>

namespace tavrix::app::OverviewCards {

const std::vector<Section>& defaultOrder() {
    static const std::vector<Section> order{Section::cpu,   Section::memory, Section::gpu,
                                            Section::power, Section::disk,   Section::network};
    return order;
}

std::vector<Section> ordered(std::optional<std::string_view> stored) {
    const std::string_view text = stored.value_or(std::string_view());
    std::vector<Section> result;
    std::size_t start = 0;
    // The `<=` allows a final pass at the end of the text, where an empty piece is skipped.
    // "gpu,sound,gpu" gives gpu twice, since sound has no metric, and the default pages other than
    // gpu follow.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view piece = text.substr(start, end - start);
        if (!piece.empty()) {
            if (auto section = Section::fromRawValue(piece); section && section->metric()) result.push_back(*section);
        }
        start = end + 1;
    }
    for (Section page : defaultOrder()) {
        if (std::find(result.begin(), result.end(), page) == result.end()) result.push_back(page);
    }
    return result;
}

std::vector<Section> ordered(const SettingsStore& settings) {
    auto read = settings.readString("overviewCardOrder", "");
    if (read.found != SettingsStore::Found::match) return ordered(std::nullopt);
    return ordered(std::string_view(read.value));
}

std::vector<Section> visible(const SettingsStore& settings) {
    std::vector<Section> result;
    for (Section page : ordered(settings)) {
        auto shown = settings.readBool("overviewCard." + std::string(page.rawValue()), true);
        // A missing or mistyped value leaves the card shown.
        if (shown.found == SettingsStore::Found::match && !shown.value) continue;
        result.push_back(page);
    }
    return result;
}

std::vector<Section> editorOrder(const SettingsStore& settings) {
    std::vector<Section> result;
    for (Section page : ordered(settings)) {
        if (std::find(result.begin(), result.end(), page) == result.end()) result.push_back(page);
    }
    return result;
}

std::string joined(const std::vector<Section>& order) {
    std::string text;
    for (Section page : order) {
        // Raw values are never empty, so empty text means the first page.
        if (!text.empty()) text += ',';
        text += page.rawValue();
    }
    return text;
}

} // namespace tavrix::app::OverviewCards
