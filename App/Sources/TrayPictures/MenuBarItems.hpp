#pragma once

#include "TavrixKit/Readers/BluetoothReader.hpp"
#include "TavrixKit/Settings/SettingsStore.hpp"
#include "TrayPictures/MenuBarRenderer.hpp"
#include "Vocabulary/GraphPoint.hpp"
#include "Vocabulary/Metric.hpp"
#include "Vocabulary/Section.hpp"

#include <QImage>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace tavrix::app {

/// The tray items, one per menu-bar item, in the order they are declared: sound, Bluetooth, the seven metrics
/// (power, disk, gpu, temperature, network, memory, cpu), then the main item.
struct MenuBarItemId {
    enum class Kind { sound, bluetooth, metric, main };
    Kind kind = Kind::main;
    Metric metric = Metric::cpu;

    static std::vector<MenuBarItemId> all();
    /// A stable name: "sound", "bluetooth", "main" or the metric's case name.
    std::string name() const;
    bool operator==(const MenuBarItemId& o) const {
        return kind == o.kind &&
               (kind != Kind::metric || static_cast<Metric::Kind>(metric) == static_cast<Metric::Kind>(o.metric));
    }
};

/// The menu-bar vocabulary of the metrics and the presence rules of the items.
namespace MenuBarItems {

/// "menuBarStyle" is exactly "compact".
bool isCompact(const SettingsStore& settings);
/// "menuBarMode.<metric>" when it is exactly "value", "graph" or "both"; else both for CPU, value for the rest.
MenuBarItemMode mode(Metric metric, const SettingsStore& settings);
/// CPU, memory, network and temperature are in the menu bar unless switched off.
bool isInMenuBarByDefault(Metric metric);
/// The order of the settings' preview: cpu, memory, network, temperature, gpu, disk, power.
const std::array<Metric, 7>& menuBarOrder();
/// The dropdown page each metric's item opens (temperature opens the CPU page).
Section section(Metric metric);

/// Whether the item is in the tray now: metric and Bluetooth items follow their own switch and leave a
/// "compact" menu bar; the sound item follows its switch only; the main item is always there.
bool present(const MenuBarItemId& item, const SettingsStore& settings);

/// The connected device with the lowest battery (ties: the earlier one); none without such a device.
struct LowestBattery {
    BluetoothDevice device;
    std::int64_t percent = 0;
};
std::optional<LowestBattery> lowest(const std::optional<BluetoothSnapshot>& snapshot);

/// The label of the Bluetooth item for accessibility: "<name> battery <n> percent", or "Bluetooth, nothing
/// connected".
std::string bluetoothDescription(const std::optional<LowestBattery>& lowest);

} // namespace MenuBarItems

/// The square pictures the tray gets (hosts draw icons square, 22 × 22 in XEmbed). Templates are drawn in
/// `ink`; the strain badge keeps its colours. A figure's digits stand at least 9.5 px high at any value.
namespace SquareIcon {

inline constexpr double kSide = 22;

/// A metric: its figure as number over unit (value and both), or its ring or sparkline (graph).
QImage metric(Metric metric, MenuBarItemMode mode, const LiveSnapshot& snapshot, const std::vector<GraphPoint>& history,
              DisplayUnits units, const QColor& ink, qreal dpr = 2);
/// Before the first copy: the metric's symbol alone.
QImage symbol(std::string_view symbolName, const QColor& ink, qreal dpr = 2);
/// The orange badge with the strain's figure.
QImage strain(std::string_view value, qreal dpr = 2);
/// A device symbol over its battery percent.
QImage device(std::string_view symbolName, std::int64_t percent, const QColor& ink, qreal dpr = 2);
/// The number and the unit of a metric's figure, split for two lines ("32" and "%", "8.5" and "GB"): at most
/// three digits (one decimal below 10), the unit stepping up (GB to TB, K to M) to keep it so.
std::pair<std::string, std::string> figureLines(Metric metric, const LiveSnapshot& snapshot, DisplayUnits units);
/// A figure's text split into its leading number and the rest ("91%" → "91", "%"; "8.5 GB" → "8.5", "GB");
/// a text without a number stays whole ("Hot").
std::pair<std::string, std::string> splitFigure(const std::string& text);

} // namespace SquareIcon

/// The tint of template icons: white on a dark tray, else black.
QColor trayInk(bool darkTray);

} // namespace tavrix::app
