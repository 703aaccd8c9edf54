#pragma once

#include "TavrixKit/Platform/EnergyReport.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::platform {

/// One RAPL power zone: its channel name and its energy_uj counter file.
struct RaplZone {
    std::vector<std::uint32_t> id; ///< "intel-rapl:0:1" is {0, 1}
    std::string channel;
    std::filesystem::path energy;

    bool operator==(const RaplZone&) const = default;
};

/// The numbers of a zone folder "intel-rapl:<n>[:<m>...]"; absent for any other name (the control folder
/// "intel-rapl" and the MMIO copies of the package zones included).
std::optional<std::vector<std::uint32_t>> parseRaplZoneId(std::string_view folderName);

/// The channel a RAPL domain counts into: "package-N" is "CPU Energy" (several packages add up), "uncore"
/// (the integrated GPU) "GPU Energy", "dram" "DRAM"; others ("core", "psys") keep their domain name.
std::string raplChannelName(std::string_view domain);

/// An energy_uj counter in µJ; absent when the text is not one.
std::optional<std::int64_t> parseEnergyMicrojoules(std::string_view text);

/// The zones under root/sys/class/powercap, in id order, whose counter can be read now.
std::vector<RaplZone> listRaplZones(const std::filesystem::path& root);

/// The energy counters of the RAPL power-capping zones, one channel per zone, in µJ ("uJ").
class LinuxEnergyReport final : public EnergyReport {
public:
    /// Absent when no zone's counter can be read (no RAPL, or counters readable by root only).
    static std::unique_ptr<LinuxEnergyReport> open(const std::filesystem::path& root = "/");

    explicit LinuxEnergyReport(std::vector<RaplZone> zones) : zones_(std::move(zones)) {}

    /// Absent when a counter could not be read.
    std::optional<std::vector<EnergyChannel>> sample() override;

private:
    std::vector<RaplZone> zones_;
};

} // namespace tavrix::platform
