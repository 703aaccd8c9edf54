/*
 * Derives what the notch needs from the settings store: switches, side widths, the figure on each
 * side and the list for the Home page. Nothing is cached, so two calls can differ if the store
 * changes between them. Of these functions only removeRepeat writes; the others just read.
 */
#include "Notch/NotchPrefs.hpp"

#include "TavrixKit/Settings/SettingsStore.hpp"

namespace tavrix::app::NotchPrefs {

namespace {

// Counts any text but "none" and "icon" as a figure, even an unknown or empty one, since NotchStat
// is not consulted here.
bool namesFigure(std::string_view side) {
    return side != "none" && side != "icon";
}

} // namespace

bool gauges(const SettingsStore& settings) {
    return settings.text("notchStyle", "gauges") == "gauges";
}

bool labelsOff(const SettingsStore& settings) {
    return gauges(settings) && !labels(settings);
}

double wing(const SettingsStore& settings) {
    return labelsOff(settings) ? 44 : 90;
}

bool enabled(const SettingsStore& settings) {
    return settings.boolean("notchEnabled", true);
}
bool showsValues(const SettingsStore& settings) {
    return settings.boolean("notchValues", true);
}
bool peek(const SettingsStore& settings) {
    return settings.boolean("notchPeek", true);
}
bool alerts(const SettingsStore& settings) {
    return settings.boolean("notchAlerts", true);
}
bool labels(const SettingsStore& settings) {
    return settings.boolean("notchLabels", true);
}
std::string left(const SettingsStore& settings) {
    return settings.text("notchLeft", "cpu");
}
std::string right(const SettingsStore& settings) {
    return settings.text("notchRight", "memory");
}

void removeRepeat(SettingsStore& settings) {
    const std::string l = left(settings);
    const std::string r = right(settings);
    // Two "icon" sides do count as a repeat, and the right one then becomes "memory". With
    // "memory" on both sides the first candidate is skipped and "cpu" is taken.
    if (l != r || l == "none") return;
    std::string replacement = "none";
    for (const char* candidate : {"memory", "cpu", "battery"}) {
        if (l != candidate) {
            replacement = candidate;
            break;
        }
    }
    settings.set("notchRight", replacement);
}

std::vector<NotchStat> home(const std::optional<std::string>& stored) {
    // Only an absent value takes the default text here. A stored empty text yields no pieces and
    // reaches the fallback list below instead.
    const std::string text = stored.value_or(kHomeDefault);
    std::vector<NotchStat> out;
    std::size_t start = 0;
    // Each pass moves start past the comma, or past the end after the last piece, which ends the
    // loop. "cpu,,gpu" gives "cpu", an empty piece that is skipped, and "gpu".
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        const std::string_view piece(text.data() + start, comma - start);
        if (!piece.empty()) {
            // Unknown names are dropped without an error. Pieces are not trimmed, so " cpu" is not
            // recognised, and a name listed twice stays twice.
            if (auto stat = NotchStat::fromRawValue(piece)) out.push_back(*stat);
        }
        start = comma + 1;
    }
    if (out.empty()) return {NotchStat::cpu, NotchStat::memory, NotchStat::battery};
    // The cut comes after parsing, so unknown names use up none of the three places.
    if (out.size() > 3) out.erase(out.begin() + 3, out.end());
    return out;
}

std::vector<NotchStat> home(const SettingsStore& settings) {
    const auto read = settings.readString("notchHomeStats", kHomeDefault);
    return home(read.found == SettingsStore::Found::match ? std::optional<std::string>(read.value) : std::nullopt);
}

std::optional<std::string> whilePlaying(std::string_view left, std::string_view right) {
    const bool l = namesFigure(left);
    const bool r = namesFigure(right);
    if (l && r) return std::nullopt;
    if (l) return std::string(left);
    if (r) return std::string(right);
    if (left == "icon" || right == "icon") return std::string("icon");
    return std::nullopt;
}

} // namespace tavrix::app::NotchPrefs
