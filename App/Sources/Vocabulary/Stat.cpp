/*
 * Picks the symbol name for a labelled figure: its own icon first, then a lookup by its label,
 * then a neutral default, so a label the table lacks still gets a symbol.
 */
#include "Vocabulary/Stat.hpp"

namespace tavrix::app {

const std::unordered_map<std::string_view, std::string_view>& Stat::symbols() {
    // Built on the first call and kept from then on. Keys and values are views of string literals,
    // so a result taken from here doesn't depend on any Stat.
    static const std::unordered_map<std::string_view, std::string_view> table{
        {"Load avg", "gauge.with.dots.needle.33percent"},
        {"Temperature", "thermometer.medium"},
        {"Fans", "fan"},
        {"Processes", "square.stack.3d.up"},
        {"Uptime", "clock"},
        {"Total", "memorychip"},
        {"Available", "checkmark.circle"},
        {"Largest app", "macwindow"},
        {"Apps open", "square.on.square"},
        {"Cores", "cpu"},
        {"Displays", "display"},
        {"Busiest app", "flame"},
        {"Time left", "hourglass"},
        {"Full in", "hourglass"},
        {"Power draw", "bolt"},
        {"Charger", "powerplug"},
        {"Cycle count", "arrow.triangle.2.circlepath"},
        {"Read", "arrow.down.doc"},
        {"Write", "square.and.pencil"},
        {"Upload", "arrow.up"},
        {"Connection", "wifi"},
        {"Paired", "link"},
        {"Discoverable", "eye"},
        {"Bluetooth name", "laptopcomputer"},
        {"Lowest battery", "battery.25percent"},
    };
    return table;
}

std::string_view Stat::symbol() const {
    // This view points into the Stat's own string, so it must not outlive the Stat or a change of
    // its icon.
    if (icon) return *icon;
    const auto& table = symbols();
    auto it = table.find(label);
    return it != table.end() ? it->second : std::string_view("circle.fill");
}

} // namespace tavrix::app
