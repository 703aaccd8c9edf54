/*
 * Answers questions about alert kinds from alertKindTable, using the enum value as the row index,
 * and combines those defaults with the user's settings into the set of enabled kinds.
 */
#include "TavrixKit/Alerts/AlertKind.hpp"

#include "TavrixKit/Settings/SettingsStore.hpp"

#include <string>

namespace tavrix {

std::string_view rawValue(AlertKind kind) {
    return alertKindTable[static_cast<std::size_t>(kind)].rawValue;
}

std::optional<AlertKind> alertKind(std::string_view raw) {
    // Text has no index, so the rows are searched in turn.
    for (const auto& row : alertKindTable)
        if (row.rawValue == raw) return row.kind;
    return std::nullopt;
}

bool isImportant(AlertKind kind) {
    return alertKindTable[static_cast<std::size_t>(kind)].important;
}

bool isPerApp(AlertKind kind) {
    return alertKindTable[static_cast<std::size_t>(kind)].perApp;
}

std::set<AlertKind> enabledAlertKinds(const SettingsStore& settings) {
    std::set<AlertKind> enabled;
    for (AlertKind kind : allAlertKinds) {
        if (settings.boolean("alert." + std::string(rawValue(kind)), isOnByDefault(kind))) enabled.insert(kind);
    }
    return enabled;
}

} // namespace tavrix
