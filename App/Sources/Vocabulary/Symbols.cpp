/*
 * Resolves symbol names to what draws them, either a ligature of the icon font or an SVG resource.
 * One static table holds the pairs, and both glyph and contains search it through find, so they
 * agree on which names are known. A name the table lacks still gets a drawable result from glyph,
 * while contains reports that it is missing. The table is built on first use and not changed
 * afterwards, so callers need no set-up and may keep the views they receive.
 */
#include "Vocabulary/Symbols.hpp"

#include <algorithm>

namespace tavrix::app::Symbols {

namespace {

// The Glyph stores a view, not a copy, so the text must outlive it. The string literals passed in
// this file do; a temporary string would leave the view dangling.
constexpr Glyph ligature(std::string_view text) {
    return {Glyph::Kind::ligature, text};
}
// The path is a Qt resource path, as the leading ":/" in the rows shows, so the picture has to be
// built into the program under exactly that path. The lifetime rule of ligature applies here too.
constexpr Glyph svg(std::string_view path) {
    return {Glyph::Kind::svg, path};
}

} // namespace

// The names in Stat's label table and its "circle.fill" default all have a row here, so figures
// without an icon of their own don't end up with the fallback. A symbol name added there needs a
// row here as well.
const std::vector<std::pair<std::string_view, Glyph>>& table() {
    // Names match whole and exactly: "bolt" and "bolt.fill" need a row each although both draw the
    // same ligature. Several names may share one glyph, but a name should appear once, since the
    // search stops at the first match and a later row would have no effect on it. The left-hand
    // name says nothing certain about the ligature: "cpu" draws "memory", while "memorychip" has
    // its own SVG.
    static const std::vector<std::pair<std::string_view, Glyph>> entries{
        // Metrics and pages
        {"cpu", ligature("memory")},
        {"memorychip", svg(":/qt/qml/Tavrix/UI/Symbols/memorychip.svg")},
        {"cube.transparent", ligature("view_in_ar")},
        {"bolt.fill", ligature("bolt")},
        {"internaldrive", svg(":/qt/qml/Tavrix/UI/Symbols/internaldrive.svg")},
        {"thermometer.medium", ligature("thermostat")},
        {"arrow.up.arrow.down", ligature("swap_vert")},
        {"square.grid.2x2", ligature("grid_view")},
        {"speaker.wave.2.fill", ligature("volume_up")},
        {"dot.radiowaves.left.and.right", ligature("sensors")},
        {"lightbulb.fill", ligature("lightbulb")},
        // Labelled figures
        {"gauge.with.dots.needle.33percent", ligature("speed")},
        {"fan", svg(":/qt/qml/Tavrix/UI/Symbols/fan.svg")},
        {"square.stack.3d.up", ligature("layers")},
        {"clock", ligature("schedule")},
        {"checkmark.circle", ligature("check_circle_outline")},
        {"macwindow", ligature("web_asset")},
        {"square.on.square", ligature("filter_none")},
        {"display", ligature("desktop_windows")},
        {"flame", ligature("local_fire_department")},
        {"hourglass", ligature("hourglass_empty")},
        {"bolt", ligature("bolt")},
        {"powerplug", ligature("power")},
        {"arrow.triangle.2.circlepath", ligature("autorenew")},
        {"arrow.down.doc", ligature("file_download")},
        {"square.and.pencil", ligature("edit_note")},
        {"arrow.up", ligature("arrow_upward")},
        {"wifi", ligature("wifi")},
        {"network", ligature("lan")},
        {"link", ligature("link")},
        {"eye", ligature("visibility")},
        {"laptopcomputer", ligature("laptop")},
        {"battery.25percent", ligature("battery_2_bar")},
        {"circle.fill", ligature("circle")},
        // App icons and tips
        {"gearshape.2", ligature("settings_suggest")},
        {"terminal", ligature("terminal")},
        {"info.circle", ligature("info_outline")},
        // The notch's buttons
        {"xmark", ligature("close")},
        {"gearshape.fill", ligature("settings")},
        {"arrow.up.forward", ligature("call_made")},
        // The metric pages' way back
        {"chevron.left", ligature("chevron_left")},
        // Menu-bar items: speaker states, the strain badge, Bluetooth devices
        {"speaker.slash.fill", ligature("volume_off")},
        {"speaker.wave.1.fill", ligature("volume_down")},
        {"speaker.wave.3.fill", ligature("volume_up")},
        {"exclamationmark.triangle.fill", ligature("warning")},
        {"headphones", ligature("headphones")},
        {"keyboard", ligature("keyboard")},
        {"computermouse", ligature("mouse")},
        {"rectangle.and.hand.point.up.left", ligature("touch_app")},
        {"hifispeaker", ligature("speaker")},
        {"gamecontroller", ligature("sports_esports")},
        {"ipad", ligature("tablet_mac")},
        {"iphone", ligature("phone_iphone")},
        // The dropdown and the sound panels: actions and output devices
        {"checkmark", ligature("check")},
        {"speaker.fill", ligature("volume_mute")},
        {"speaker.wave.2", ligature("volume_up")},
        {"app", ligature("apps")},
        {"power", ligature("power_settings_new")},
        {"airpodsmax", ligature("headphones")},
        {"airpodspro", ligature("earbuds")},
        {"airpods", ligature("earbuds")},
        {"beats.headphones", ligature("headphones")},
        {"homepod.mini", ligature("speaker")},
        {"homepod", ligature("speaker")},
        {"desktopcomputer", ligature("desktop_mac")},
        {"macmini", ligature("computer")},
        {"tv", ligature("tv")},
        {"airplayaudio", ligature("cast")},
        {"waveform", ligature("graphic_eq")},
        // The first run: the sound demo's menus, the privacy promises, the permission rows, the alert banner
        {"lock.fill", ligature("lock")},
        {"person.crop.circle.badge.xmark", ligature("person_off")},
        // Settings window: tabs, rows, drag handles, chips
        {"gearshape", ligature("settings")},
        {"circle.lefthalf.filled", ligature("contrast")},
        {"menubar.rectangle", ligature("web_asset")},
        {"rectangle.topthird.inset.filled", ligature("tablet")},
        {"bell", ligature("notifications_none")},
        {"hand.raised", ligature("back_hand")},
        {"arrow.down.circle", ligature("arrow_circle_down")},
        {"line.3.horizontal", ligature("drag_handle")},
        {"chevron.right", ligature("chevron_right")},
        {"checkmark.circle.fill", ligature("check_circle")},
        {"largecircle.fill.circle", ligature("radio_button_checked")},
        {"circle", ligature("radio_button_unchecked")},
        // Updates and release notes
        // Main-window pages: back row, pickers, permission banners, input, history
        {"chevron.up.chevron.down", ligature("unfold_more")},
        {"hand.raised.fill", ligature("pan_tool")},
        {"waveform.badge.exclamationmark", ligature("graphic_eq")},
        {"mic", ligature("mic_none")},
        {"mic.slash.fill", ligature("mic_off")},
        {"sparkles", ligature("auto_awesome")},
    };
    return entries;
}

// Made directly rather than looked up, so it works whatever the table holds.
Glyph fallback() {
    return ligature("help_outline");
}

namespace {
// Returns null for an unknown name, which lets contains tell a missing row from a found one; the
// Glyph that glyph returns carries no such mark.
const Glyph* find(std::string_view name) {
    const auto& entries = table();
    // A linear scan from the first row, so the cost grows with the table and an unknown name is
    // compared with every row.
    auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& entry) { return entry.first == name; });
    // The address stays valid after the return because it points into the static table, not into a
    // local copy.
    return it != entries.end() ? &it->second : nullptr;
}
} // namespace

// Returns a copy, so the caller never holds the internal pointer. For example, "fan" gives the SVG
// kind with its resource path, and an unlisted name gives the "help_outline" ligature.
Glyph glyph(std::string_view name) {
    const Glyph* found = find(name);
    return found ? *found : fallback();
}

bool contains(std::string_view name) {
    return find(name) != nullptr;
}

} // namespace tavrix::app::Symbols
