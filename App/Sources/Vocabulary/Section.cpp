/*
 * Describes the app's pages through one static table, from which the names, symbols, colours and
 * metrics are looked up by enum value. Pages tied to a metric take their colour from it, and the
 * others carry their own. The sidebar text is instead formatted from the live snapshots passed in,
 * with a separate source for Bluetooth.
 */
#include "Vocabulary/Section.hpp"

#include "TavrixKit/Support/Units.hpp"
#include "Vocabulary/NumberText.hpp"

namespace tavrix::app {

namespace {

struct SectionRow {
    std::string_view raw;
    std::string_view title;
    std::string_view symbol;
    std::optional<Metric> metric;
    AdaptiveColor ownColor; ///< used when the section has no metric
};

// Rows must stay in the order of `Section::Kind`, because `row` uses the enum value as an index
// without a check. A row out of place would give a page another page's name and stored key.
const std::array<SectionRow, 10>& rows() {
    static const std::array<SectionRow, 10> table{{
        {"overview", "Overview", "square.grid.2x2", std::nullopt, Palette::sectionOverview},
        {"cpu", "CPU", "cpu", Metric::cpu, {}},
        {"memory", "Memory", "memorychip", Metric::memory, {}},
        {"gpu", "GPU", "cube.transparent", Metric::gpu, {}},
        {"power", "Power", "bolt.fill", Metric::power, {}},
        {"disk", "Disk", "internaldrive", Metric::disk, {}},
        {"network", "Network", "arrow.up.arrow.down", Metric::network, {}},
        {"sound", "Sound", "speaker.wave.2.fill", std::nullopt, Palette::sectionSound},
        {"bluetooth", "Bluetooth", "dot.radiowaves.left.and.right", std::nullopt, Palette::sectionBluetooth},
        {"insights", "Insights", "lightbulb.fill", std::nullopt, Palette::sectionInsights},
    }};
    return table;
}

const SectionRow& row(Section::Kind kind) {
    return rows()[static_cast<std::size_t>(kind)];
}

} // namespace

std::optional<Section> Section::fromRawValue(std::string_view raw) {
    for (Kind kind : allCases)
        if (row(kind).raw == raw) return Section(kind);
    return std::nullopt;
}

std::string_view Section::rawValue() const {
    return row(kind_).raw;
}
std::string_view Section::title() const {
    return row(kind_).title;
}
std::string_view Section::symbol() const {
    return row(kind_).symbol;
}
AdaptiveColor Section::color() const {
    const auto& r = row(kind_);
    return r.metric ? r.metric->color() : r.ownColor;
}
std::optional<Metric> Section::metric() const {
    return row(kind_).metric;
}

// Null pointers are accepted and give an empty text.
std::string Section::sidebarValue(const LiveSnapshot* snapshot, const BluetoothSnapshot* devices,
                                  DisplayUnits units) const {
    // Bluetooth is handled before the snapshot check because it reads only `devices`, so its count
    // can show while there is no live snapshot.
    if (kind_ == bluetooth) {
        if (!devices) return "";
        if (!devices->isOn) return "Off";
        return std::to_string(devices->connected.size());
    }
    if (!snapshot) return "";
    const LiveSnapshot& s = *snapshot;
    switch (kind_) {
    case overview:
    case insights:
    case bluetooth:
        return "";
    case cpu:
        // The loads are fractions: user 0.12 and system 0.05 give "17%". Without a reading the
        // placeholder keeps its percent sign, whereas memory shows nothing.
        return s.cpu ? fixed((s.cpu->user + s.cpu->system) * 100, 0) + "%" : std::string(kMissing) + "%";
    case memory:
        return s.memory ? fixed(static_cast<double>(s.memory->used()) / kGiB, 1) + " GB" : "";
    case gpu:
        return s.gpu ? fixed(s.gpu->device * 100, 0) + "%" : std::string(kMissing) + "%";
    case power:
        // The battery's charge takes precedence, and system watts appear only when there is no
        // battery.
        if (s.battery) return std::to_string(s.battery->percent) + "%";
        return s.systemWatts ? fixed(*s.systemWatts, 0) + " W" : "";
    case disk:
        if (!s.diskAvailable) return "";
        return Format::joined(
            Format::capacity(*s.diskAvailable < 0 ? 0 : static_cast<std::uint64_t>(*s.diskAvailable)));
    case network:
        return Format::joined(Format::rate(s.networkInPerSecond, units));
    case sound:
        if (!s.sound) return "";
        // Muted wins over the volume, even when a volume is known.
        if (s.sound->isMuted) return "Muted";
        return s.sound->volume ? fixed(*s.sound->volume * 100, 0) + "%" : std::string(kMissing) + "%";
    }
    return "";
}

} // namespace tavrix::app
