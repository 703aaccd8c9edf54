/*
 * Turns a live snapshot into the detail cards of the metric pages. `forSection` picks the builders
 * for a page, and each builder returns a spec whose blocks already hold finished texts, fractions
 * and colours. Builders work only from their arguments and the constant colours above them, so
 * equal input gives an equal card. A missing reading gives a placeholder, a short text or a card
 * without blocks, depending on the builder. The functions at the end work out sizes and the
 * graph's scale label for drawing.
 */
#include "Main/Pages/DetailCards.hpp"

#include "Main/Pages/PageInsight.hpp"
#include "TavrixKit/Support/Units.hpp"
#include "Vocabulary/Metric.hpp"
#include "Vocabulary/NumberText.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix::app::DetailCards {

namespace {

// Multiplies the alpha instead of replacing it, so a colour that is translucent already gets
// fainter: 0.5 faded by 0.6 becomes 0.3.
AdaptiveColor faded(AdaptiveColor color, double opacity) {
    color.lightAlpha *= opacity;
    color.darkAlpha *= opacity;
    return color;
}

/// The primary label colour at the given opacity (the tracks and the idle or free parts).
AdaptiveColor primaryAt(double opacity) {
    return AdaptiveColor::adaptive(0x000000, 0xFFFFFF, opacity, opacity);
}

std::string percent(std::optional<double> fraction) {
    return percentNumber(fraction) + "%";
}

double finiteOr(double value, double fallback) {
    return std::isfinite(value) ? value : fallback;
}

// A plain cast would wrap a negative count around to a huge one: -1 would become
// 18446744073709551615 bytes.
std::uint64_t nonNegative(std::int64_t value) {
    return value < 0 ? 0 : static_cast<std::uint64_t>(value);
}

std::string capacityText(std::int64_t bytes) {
    return Format::joined(Format::capacity(nonNegative(bytes)));
}

std::string capacityText(std::uint64_t bytes) {
    return Format::joined(Format::capacity(bytes));
}

const AdaptiveColor kCPU = Metric(Metric::cpu).color();
const AdaptiveColor kMemory = Metric(Metric::memory).color();
const AdaptiveColor kGPU = Metric(Metric::gpu).color();
const AdaptiveColor kDisk = Metric(Metric::disk).color();
const AdaptiveColor kNetwork = Metric(Metric::network).color();

CoreGroup coreGroup(std::string title, std::string help, double opacity, std::vector<double> loads) {
    CoreGroup group;
    double sum = 0;
    for (double load : loads) {
        sum += finiteOr(load, 0);
        group.texts.push_back(percent(load));
    }
    double mean = loads.empty() ? 0 : sum / static_cast<double>(loads.size());
    std::string count = std::to_string(loads.size());
    group.average = "avg " + percent(mean);
    group.accessibleName = title + " cores, " + count + ", average " + percentNumber(mean) + " percent busy";
    group.title = title + " · " + count;
    group.help = std::move(help);
    group.opacity = opacity;
    group.loads = std::move(loads);
    return group;
}

/// A level colour of battery health: good from 0.8, warning from 0.6, danger below.
AdaptiveColor healthLevel(double health) {
    if (health >= 0.8) return Levels::good;
    if (health >= 0.6) return Levels::warning;
    return Levels::danger;
}

} // namespace

DetailCardSpec cpuBreakdown(const std::optional<CPUSnapshot>& cpu) {
    DetailCardSpec card{"Breakdown", "right now", {}};
    // `*cpu.*field` dereferences the optional first and then applies the member pointer. Going
    // through an optional keeps "no reading" apart from a real 0 in the texts.
    auto part = [&](double CPUSnapshot::*field) { return cpu ? std::optional<double>(*cpu.*field) : std::nullopt; };
    SplitBarBlock bar;
    bar.columns = 3;
    // Without a reading the values are 0, 0 and 1, so the bar is drawn as entirely idle while the
    // figures show the placeholder.
    bar.parts = {
        {"User", cpu ? cpu->user : 0, percent(part(&CPUSnapshot::user)), kCPU, "Time spent running your apps."},
        {"System", cpu ? cpu->system : 0, percent(part(&CPUSnapshot::system)), faded(kCPU, 0.62),
         "Time Linux spends on its own work: drivers, files and the network."},
        {"Idle", cpu ? cpu->idle : 1, percent(part(&CPUSnapshot::idle)), primaryAt(0.08),
         "CPU capacity nothing is using right now."},
    };
    card.blocks.push_back(std::move(bar));
    return card;
}

DetailCardSpec cores(const std::optional<CPUSnapshot>& cpu) {
    DetailCardSpec card{"Cores", "how busy each core is", {}};
    if (!cpu) return card;
    // The clamp below keeps both ranges inside the list: 12 efficiency cores reported for 8 loads
    // become 8, which leaves the performance group empty, and a negative count becomes 0.
    const auto& loads = cpu->perCore;
    // Efficiency cores come first in the per-core list.
    auto efficiency = static_cast<std::size_t>(
        std::clamp<std::int64_t>(cpu->efficiencyCores, 0, static_cast<std::int64_t>(loads.size())));
    CoresBlock block;
    // With 10 loads and 4 efficiency cores, the performance group takes indexes 4 to 9 and the
    // efficiency group 0 to 3.
    block.performance =
        coreGroup("Performance", "Fast cores for what you're waiting on: the app in front of you, exports, games.", 1.0,
                  std::vector<double>(loads.begin() + static_cast<std::ptrdiff_t>(efficiency), loads.end()));
    block.efficiency =
        coreGroup("Efficiency", "Low-power cores for background work like syncing, mail and search. They save battery.",
                  0.6, std::vector<double>(loads.begin(), loads.begin() + static_cast<std::ptrdiff_t>(efficiency)));
    card.blocks.push_back(std::move(block));
    return card;
}

DetailCardSpec memoryBreakdown(const std::optional<MemorySnapshot>& memory) {
    DetailCardSpec card{"Breakdown", std::nullopt, {}};
    if (!memory) return card;
    // Rounded to a whole number, so a total that comes to 15.6 after the division reads "of 16
    // GB".
    card.note = "of " + std::to_string(roundHalfAway(static_cast<double>(memory->total) / kGiB)) + " GB";
    // The byte count itself is the part's value: shares are worked out against the sum of the
    // parts, so nothing is divided by the total here.
    auto part = [](std::string label, std::uint64_t bytes, AdaptiveColor color, std::string help) {
        return BarPart{std::move(label), static_cast<double>(bytes), Format::bytes(bytes), color, std::move(help)};
    };
    SplitBarBlock bar;
    bar.columns = 3;
    bar.parts = {
        part("Apps", memory->app, kMemory, "Memory your apps are using right now."),
        part("Wired", memory->wired, faded(kMemory, 0.78),
             "Memory Linux keeps for itself. It can't be compressed or moved to disk."),
        part("Compressed", memory->compressed, faded(kMemory, 0.55),
             "Memory Linux squeezed to fit more in. A lot of it means memory is getting tight."),
        part("Cached", memory->cached, faded(kMemory, 0.30),
             "Recently used files kept in memory so they open faster. Freed as soon as apps need it."),
        part("Free", memory->free(), primaryAt(0.08), "Memory nothing is using right now."),
    };
    card.blocks.push_back(std::move(bar));
    return card;
}

// Each row pairs a fraction for the bar with a text made separately, so the two can come from
// different fields.
DetailCardSpec pressure(const std::optional<MemorySnapshot>& memory) {
    DetailCardSpec card{"Pressure", "how hard Linux works to fit everything", {}};
    if (!memory) return card;
    double level = 0;
    std::string word = kMissing;
    // Gives the word and a fixed bar level for each state. An unknown state keeps the empty bar
    // and the placeholder word.
    switch (memory->pressure) {
    case MemoryPressure::normal:
        level = 0.25;
        word = "Low";
        break;
    case MemoryPressure::warning:
        level = 0.7;
        word = "High";
        break;
    case MemoryPressure::critical:
        level = 0.95;
        word = "Critical";
        break;
    case MemoryPressure::unknown:
        break;
    }
    // A reported free level replaces the fixed bar level but not the word. It is a percentage of
    // what is free, so 40 fills the bar to 0.6.
    if (memory->freeLevel) level = 1 - static_cast<double>(*memory->freeLevel) / 100;
    card.blocks.push_back(MeterRowBlock{"Memory pressure", level, word, kMemory, std::nullopt});

    // Without swap the total is 0, so the division is skipped and the text below leaves out the
    // "of" part.
    double swap =
        memory->swapTotal == 0 ? 0 : static_cast<double>(memory->swapUsed) / static_cast<double>(memory->swapTotal);
    std::string swapText = Format::bytes(memory->swapUsed);
    if (memory->swapTotal != 0) swapText += " of " + Format::bytes(memory->swapTotal);
    card.blocks.push_back(MeterRowBlock{"Swap used", swap, swapText, kMemory, std::nullopt});

    // The lower bound of 1 avoids dividing by a total of zero.
    double purgeable = static_cast<double>(memory->purgeable) / std::max<double>(static_cast<double>(memory->total), 1);
    card.blocks.push_back(
        MeterRowBlock{"Purgeable", purgeable, Format::bytes(memory->purgeable), kMemory, std::nullopt});
    return card;
}

DetailCardSpec gpuActivity(const std::optional<GPUSnapshot>& gpu) {
    DetailCardSpec card{"Activity", "right now", {}};
    // Without the renderer and tiler shares in the statistics (DRM has neither) both rows read "–%", as the
    // idle row does without a reading, rather than 0%.
    bool shares = gpu && gpu->hasRendererShares;
    auto share = [&](double GPUSnapshot::*field) { return shares ? std::optional<double>(*gpu.*field) : std::nullopt; };
    // The bar needs a number, so a missing or non-finite share draws as empty; the text is made
    // from the original optional and can still show that there was no reading.
    auto fraction = [](std::optional<double> value) { return value && std::isfinite(*value) ? *value : 0.0; };
    auto renderer = share(&GPUSnapshot::renderer);
    auto tiler = share(&GPUSnapshot::tiler);
    // Comes from the overall device load, not from the two shares, so this row can have a figure
    // while the others have none: a load of 0.3 gives 0.7 idle.
    std::optional<double> idle;
    if (gpu && std::isfinite(gpu->device)) idle = 1 - gpu->device;
    auto text = [](std::optional<double> value) { return percent(value); };
    card.blocks.push_back(MeterRowBlock{"Renderer", fraction(renderer), text(renderer), kGPU,
                                        "Drawing pixels: colours, light and effects for everything on screen, games "
                                        "and video."});
    card.blocks.push_back(MeterRowBlock{"Tiler", fraction(tiler), text(tiler), kGPU,
                                        "Preparing shapes before they're drawn. Busy in 3D apps and games."});
    card.blocks.push_back(
        MeterRowBlock{"Idle", fraction(idle), text(idle), primaryAt(0.25), "GPU capacity nothing is using right now."});
    return card;
}

// The same three rows appear with and without a reading, so the card keeps its shape when the GPU
// data comes or goes.
DetailCardSpec gpuMemory(const std::optional<GPUSnapshot>& gpu, const std::string& chip) {
    DetailCardSpec card{"GPU memory", "shared with the rest of the computer", {}};
    if (gpu) {
        // The bar compares use with what is allocated, not with all memory: 300 MB used of 1200 MB
        // allocated fills a quarter. At least 1 is assumed, so nothing allocated doesn't divide by
        // zero.
        double allocated = std::max<double>(static_cast<double>(gpu->memoryAllocated), 1);
        card.blocks.push_back(MeterRowBlock{"In use", static_cast<double>(gpu->memoryInUse) / allocated,
                                            Format::bytes(gpu->memoryInUse), kGPU, std::nullopt});
        card.blocks.push_back(InfoRowBlock{"Allocated", Format::bytes(gpu->memoryAllocated)});
    } else {
        card.blocks.push_back(MeterRowBlock{"In use", 0, kMissing, kGPU, std::nullopt});
        card.blocks.push_back(InfoRowBlock{"Allocated", kMissing});
    }
    std::string chipText = chip;
    if (gpu && gpu->cores) chipText += " · " + std::to_string(*gpu->cores) + "-core GPU";
    card.blocks.push_back(InfoRowBlock{"Chip", chipText});
    return card;
}

DetailCardSpec batteryHealth(const std::optional<BatterySnapshot>& battery) {
    DetailCardSpec card{"Battery health", std::nullopt, {}};
    // Set before the early return below, so the cycle count shows even when the health is unknown.
    if (battery && battery->cycleCount) card.note = "Cycle count " + std::to_string(*battery->cycleCount);
    if (!battery || !battery->health || !std::isfinite(*battery->health)) {
        card.blocks.push_back(TextBlock{"Linux isn't sharing battery health right now.", TextBlock::small});
        return card;
    }
    double h = *battery->health;
    // The figure takes a level colour only below 0.8, while the bar always has one: at 0.85 the
    // figure is primary and the bar good, at 0.7 both are in the warning colour. Only the bar's
    // fraction is clamped here.
    card.blocks.push_back(FigureBlock{percentNumber(h), "%", h >= 0.8 ? Color::primary : healthLevel(h)});
    card.blocks.push_back(LevelBarBlock{std::clamp(h, 0.0, 1.0), healthLevel(h)});
    card.blocks.push_back(TextBlock{"How much charge it holds compared with when it was new.", TextBlock::caption});
    return card;
}

// The thresholds are compared in Celsius whatever unit is displayed; `units` affects the texts
// alone.
DetailCardSpec batteryTemperature(const std::optional<BatterySnapshot>& battery, DisplayUnits units) {
    DetailCardSpec card{"Temperature", "battery", {}};
    card.spacing = 6;
    std::optional<double> t;
    if (battery && battery->temperatureCelsius && std::isfinite(*battery->temperatureCelsius))
        t = battery->temperatureCelsius;
    Figure figure = Format::temperature(t, units);
    AdaptiveColor color = Color::primary;
    // The higher limit has to be tested first, since 46 also passes the test for 40.
    if (t && *t >= 45)
        color = Levels::danger;
    else if (t && *t >= 40)
        color = Levels::warning;
    card.blocks.push_back(FigureBlock{figure.value, figure.unit, color});
    if (t) {
        // The 35 is in Celsius and goes through the same formatting as the reading, so the caption
        // names it in the unit the figure uses.
        Figure warm = Format::temperature(35, units);
        card.blocks.push_back(TextBlock{*t >= 40 ? "Warm. Batteries age faster above " + warm.value + warm.unit + "."
                                                 : std::string("Normal."),
                                        TextBlock::caption});
    }
    return card;
}

// Splits the capacity into used, purgeable and free. Purgeable bytes are part of the available
// ones, so they are taken out of the free part: 500 of capacity with 200 available and 50
// purgeable gives 300 used, 50 purgeable and 150 free.
DetailCardSpec storage(const LiveSnapshot& s) {
    DetailCardSpec card{"Storage", std::nullopt, {}};
    if (s.diskCapacity) {
        std::string capacity = capacityText(*s.diskCapacity);
        card.note = s.diskName ? *s.diskName + " · " + capacity : capacity;
    } else if (s.diskName) {
        card.note = *s.diskName;
    }
    // Both numbers are needed for the bar. The note is already set, so a known name or capacity
    // shows while the rest is awaited.
    if (!s.diskCapacity || !s.diskAvailable) {
        card.blocks.push_back(TextBlock{"Reading the disk…", TextBlock::small});
        return card;
    }
    std::int64_t available = *s.diskAvailable;
    // A missing or negative purgeable count becomes 0.
    std::int64_t purgeable = s.diskPurgeable && *s.diskPurgeable >= 1 ? *s.diskPurgeable : 0;
    // Capped so that purgeable and free together never exceed what is available. A negative
    // available count would make the result negative, which the next line sets back to 0.
    purgeable = std::min(purgeable, available);
    if (purgeable < 0) purgeable = 0;
    std::int64_t used = std::max<std::int64_t>(*s.diskCapacity - std::max<std::int64_t>(available, 0), 0);
    std::int64_t free = std::max<std::int64_t>(available - purgeable, 0);
    auto part = [](std::string label, std::int64_t bytes, AdaptiveColor color) {
        return BarPart{std::move(label), static_cast<double>(bytes), capacityText(bytes), color, std::nullopt};
    };
    card.blocks.push_back(SplitBarBlock{{part("Used", used, kDisk), part("Purgeable", purgeable, faded(kDisk, 0.45)),
                                         part("Free", free, primaryAt(0.08))},
                                        3});
    return card;
}

DetailCardSpec volumes(const LiveSnapshot& s) {
    DetailCardSpec card{"Volumes", std::to_string(s.volumes.size()) + " connected", {}};
    for (const VolumeInfo& volume : s.volumes) {
        std::int64_t free = volume.available;
        // The root volume uses the snapshot's own available count, the one `storage` works from,
        // so both cards start from the same number.
        if (volume.path == "/" && s.diskAvailable) free = *s.diskAvailable;
        double capacity = std::max<double>(static_cast<double>(volume.capacity), 1);
        // The bar shows the used share and the text the free bytes: 250 free of 1000 fills it to
        // 0.75. The capacity is at least 1 here, so an empty report doesn't divide by zero.
        card.blocks.push_back(MeterRowBlock{volume.name, 1 - static_cast<double>(free) / capacity,
                                            capacityText(free) + " free", kDisk, std::nullopt});
    }
    card.blocks.push_back(InfoRowBlock{"Written since startup", capacityText(s.diskWrittenTotal)});
    card.blocks.push_back(InfoRowBlock{"Read since startup", capacityText(s.diskReadTotal)});
    return card;
}

// The note's total is the sum of the same two counters the bar splits, so the legend figures and
// the title agree.
DetailCardSpec sinceStartup(const LiveSnapshot& s) {
    DetailCardSpec card{"Since startup", Format::bytes(s.networkInTotal + s.networkOutTotal) + " in total", {}};
    card.blocks.push_back(SplitBarBlock{
        {{"Downloaded", static_cast<double>(s.networkInTotal), Format::bytes(s.networkInTotal), kNetwork, std::nullopt},
         {"Uploaded", static_cast<double>(s.networkOutTotal), Format::bytes(s.networkOutTotal), Metric::uploadColor(),
          std::nullopt}},
        2});
    return card;
}

// Below 1000 the number stays in megabits. Above, whole thousands drop the decimal: 1000 gives "1
// Gb/s" and 2500 gives "2.5 Gb/s".
std::string wiredSpeed(std::int64_t megabits) {
    if (megabits < 1000) return std::to_string(megabits) + " Mb/s";
    std::string gigabits =
        megabits % 1000 == 0 ? std::to_string(megabits / 1000) : fixed(static_cast<double>(megabits) / 1000, 1);
    return gigabits + " Gb/s";
}

// Wi-Fi takes precedence: a wired port is described only when there is no Wi-Fi link. With
// neither, the card is a single line of text.
DetailCardSpec connection(const std::optional<WiFiLink>& wifi, const std::optional<WiredPort>& wired) {
    if (!wifi && wired) {
        DetailCardSpec card{"Connection", "Wired", {}};
        card.blocks.push_back(InfoRowBlock{"Interface", wired->name});
        // Address and speed are optional, so their rows are left out instead of showing a
        // placeholder.
        if (wired->address) card.blocks.push_back(InfoRowBlock{"Address", *wired->address});
        if (wired->speed) card.blocks.push_back(InfoRowBlock{"Link speed", wiredSpeed(*wired->speed)});
        return card;
    }
    if (!wifi) return {"Connection", "Wired or offline", {TextBlock{"Not on Wi-Fi.", TextBlock::small}}};
    DetailCardSpec card{"Connection", wifi->standard.value_or("Wi-Fi"), {}};
    card.blocks.push_back(MeterRowBlock{"Signal", wifi->signalFraction(),
                                        std::string(wifi->signal()) + " · " + std::to_string(wifi->rssi) + " dBm",
                                        kNetwork, std::nullopt});
    // The speed is checked first because a non-finite number can't be rounded to an integer.
    std::string speed = std::isfinite(wifi->linkSpeed) ? std::to_string(roundHalfAway(wifi->linkSpeed)) : kMissing;
    card.blocks.push_back(InfoRowBlock{"Link speed", speed + " Mb/s"});
    return card;
}

// The cards come back in display order. Sections outside the six metric pages get none.
std::vector<DetailCardSpec> forSection(Section section, const LiveSnapshot& s, DisplayUnits units,
                                       const std::string& chip) {
    switch (section) {
    case Section::cpu:
        return {cpuBreakdown(s.cpu), cores(s.cpu)};
    case Section::memory:
        return {memoryBreakdown(s.memory), pressure(s.memory)};
    case Section::gpu:
        return {gpuActivity(s.gpu), gpuMemory(s.gpu, chip)};
    case Section::power:
        // A machine without a battery gets no cards at all, so the builders' own texts for missing
        // values serve a battery that reports only some of its readings.
        if (!s.battery) return {};
        return {batteryHealth(s.battery), batteryTemperature(s.battery, units)};
    case Section::disk:
        return {storage(s), volumes(s)};
    case Section::network:
        return {sinceStartup(s), connection(s.wifi, s.wired)};
    default:
        return {};
    }
}

// Shares the width between the groups by their number of cores, after 18 is set aside. A width of
// 318 with 6 and 4 cores leaves 300, split into 180 and 120. Without cores the total is taken as
// 1, and both widths are 0.
std::pair<double, double> coreGroupWidths(double width, std::size_t performance, std::size_t efficiency) {
    double total = std::max<double>(static_cast<double>(performance + efficiency), 1);
    double room = width - 18;
    return {room * static_cast<double>(performance) / total, room * static_cast<double>(efficiency) / total};
}

// The height runs from 2 to 54, so an idle core still shows a sliver: a load of 0.5 gives 27, and
// 1.2 stops at 54. NaN needs its own test because `std::clamp` would let it through.
double coreFillHeight(double load) {
    if (!std::isfinite(load)) return 2;
    return std::clamp(54 * load, 2.0, 54.0);
}

// Each part gets its share of the width less 2: values 3 and 1 over 200 give 148 and 48. Negative
// and non-finite values get width 0 but keep their place, so the result lines up with the input by
// index.
std::vector<double> splitBarWidths(const std::vector<double>& values, double width) {
    double total = 0;
    for (double v : values)
        if (std::isfinite(v) && v > 0) total += v;
    // Keeps the division below valid when no value is positive; the widths then all come out as 0.
    total = std::max(total, 0.0001);
    std::vector<double> widths;
    widths.reserve(values.size());
    for (double v : values) {
        double value = std::isfinite(v) && v > 0 ? v : 0;
        // A share narrower than 2 would turn negative after the subtraction, so it stops at 0.
        widths.push_back(std::max(0.0, value * width / total - 2));
    }
    return widths;
}

// The label for the top of a page's graph. Memory shows the installed amount, or "100%" until
// there is a reading; disk and network have no fixed maximum, so their label follows `graphTop`;
// power has no label.
std::string graphScale(Section section, const LiveSnapshot* snapshot, std::optional<double> graphTop,
                       DisplayUnits units) {
    switch (section) {
    case Section::memory:
        if (snapshot && snapshot->memory)
            return std::to_string(roundHalfAway(static_cast<double>(snapshot->memory->total) / kGiB)) + " GB";
        return "100%";
    case Section::disk:
    case Section::network: {
        // A missing or non-finite top is labelled as 0.
        double top = graphTop && std::isfinite(*graphTop) ? *graphTop : 0;
        return Metric::graphLabel(top, units);
    }
    case Section::power:
        return "";
    default:
        return "100%";
    }
}

} // namespace tavrix::app::DetailCards
