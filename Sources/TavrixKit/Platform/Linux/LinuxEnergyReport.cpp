/*
 * Finds the RAPL zones in sysfs and reads their energy counters. Opening lists the zones once,
 * keeping those whose counter is readable at that moment, and gives no object when none is left.
 * Each sample then reads the counter files of that fixed list again and returns the raw values, so
 * differences between samples are left to the caller.
 */
#include "TavrixKit/Platform/Linux/LinuxEnergyReport.hpp"

#include "TavrixKit/Platform/Linux/LinuxText.hpp"

#include <algorithm>
#include <system_error>

namespace tavrix::platform {

namespace lt = linux_text;

namespace {
std::optional<std::int64_t> readEnergy(const std::filesystem::path& file) {
    auto line = lt::readLine(file);
    if (!line) return std::nullopt;
    return parseEnergyMicrojoules(*line);
}
} // namespace

std::optional<std::vector<std::uint32_t>> parseRaplZoneId(std::string_view folderName) {
    constexpr std::string_view kPrefix = "intel-rapl:";
    if (!folderName.starts_with(kPrefix)) return std::nullopt;
    folderName.remove_prefix(kPrefix.size());
    std::vector<std::uint32_t> id;
    // Takes one number per round up to the next colon: "0:1" gives 0, then 1. An empty part, as in
    // "intel-rapl:" or "intel-rapl:0:", rejects the whole name.
    while (true) {
        auto colon = folderName.find(':');
        std::string_view part = folderName.substr(0, colon);
        // Nine digits reach at most 999999999, which fits in 32 bits.
        if (part.empty() || part.size() > 9 || part.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        auto n = lt::parseNumber<std::uint32_t>(part);
        if (!n) return std::nullopt;
        id.push_back(*n);
        if (colon == std::string_view::npos) break;
        folderName.remove_prefix(colon + 1);
    }
    return id;
}

std::string raplChannelName(std::string_view domain) {
    if (domain.starts_with("package-")) return "CPU Energy";
    if (domain == "uncore") return "GPU Energy";
    if (domain == "dram") return "DRAM";
    return std::string(domain);
}

std::optional<std::int64_t> parseEnergyMicrojoules(std::string_view text) {
    auto v = lt::parseU64(text);
    // The result is signed, so a larger value is refused instead of turning negative.
    if (!v || *v > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<std::int64_t>(*v);
}

std::vector<RaplZone> listRaplZones(const std::filesystem::path& root) {
    std::vector<RaplZone> zones;
    std::error_code ec;
    std::filesystem::directory_iterator it(lt::rooted(root, "/sys/class/powercap"), ec), end;
    // A missing folder sets `ec` at once and gives an empty list; an error on the way ends the
    // loop but keeps the zones found so far.
    for (; !ec && it != end; it.increment(ec)) {
        auto id = parseRaplZoneId(it->path().filename().string());
        if (!id) continue;
        auto domain = lt::readLine(it->path() / "name");
        auto energy = it->path() / "energy_uj";
        // A zone with an unreadable counter must stay out, since a single failed read makes
        // sample() return nothing.
        if (!domain || domain->empty() || !readEnergy(energy)) continue;
        zones.push_back({std::move(*id), raplChannelName(*domain), std::move(energy)});
    }
    // Directory order is unspecified. Comparing the numbers puts {0} before {0, 1} before {1}, and
    // {2} before {10}, which sorting by text would not.
    std::sort(zones.begin(), zones.end(), [](const RaplZone& a, const RaplZone& b) { return a.id < b.id; });
    return zones;
}

std::unique_ptr<LinuxEnergyReport> LinuxEnergyReport::open(const std::filesystem::path& root) {
    auto zones = listRaplZones(root);
    if (zones.empty()) return nullptr;
    return std::make_unique<LinuxEnergyReport>(std::move(zones));
}

std::optional<std::vector<EnergyChannel>> LinuxEnergyReport::sample() {
    // All or nothing: channels of one name add up, so a zone missing from one sample would make its sum drop
    // and the next sample's sum jump, a false rise.
    std::vector<EnergyChannel> channels;
    for (const auto& zone : zones_) {
        auto uj = readEnergy(zone.energy);
        if (!uj) return std::nullopt;
        channels.push_back({zone.channel, "uJ", *uj});
    }
    return channels;
}

} // namespace tavrix::platform
