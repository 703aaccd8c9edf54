#include "Settings/AlertGroup.hpp"

namespace tavrix::app {

std::vector<AlertGroup> AlertGroup::all(DisplayUnits units) {
    const Figure hot = Format::temperature(95.0, units);
    const std::string hotLine = "CPU above " + hot.value + hot.unit;
    return {
        {"apps",
         "When an app misbehaves",
         "Uses too much CPU, memory, disk or battery, or crashes",
         {{AlertKind::appCrashed, "App crashed", "When an app quits unexpectedly"},
          {AlertKind::appCPU, "High CPU", "An app above 80% for 5 minutes"},
          {AlertKind::memoryGrowing, "App using a lot of memory",
           "One app holds over a fifth of your computer\u2019s memory for 2 minutes"},
          {AlertKind::diskWrites, "Heavy disk writes", "An app writes 5 GB in an hour"},
          {AlertKind::heavyOnBattery, "Heavy on battery", "An app above 30% for 10 minutes on battery"}}},
        {"mac",
         "When your computer is struggling",
         "Short on memory or disk, too hot, slowing down",
         {{AlertKind::memoryPressure, "Memory pressure", "When it turns high"},
          {AlertKind::diskFull, "Disk almost full", "Less than 10% free"},
          {AlertKind::hotMac, "Hot computer", hotLine},
          {AlertKind::throttling, "Slowing down to cool", "Linux limits speed because of heat"},
          {AlertKind::gpuBusy, "GPU busy", "Above 90% for 5 minutes"},
          {AlertKind::restart, "Restart suggested", "On for 14+ days and short on memory"}}},
        {"battery",
         "Battery",
         "Low, or fully charged",
         {{AlertKind::macBattery, "Battery low", "At 20% and 10%"},
          {AlertKind::charged, "Fully charged", "Unplug to help the battery last longer"}}},
        {"devices",
         "Devices",
         "Bluetooth battery low, microphone in use",
         {{AlertKind::bluetoothBattery, "Bluetooth battery low", "At 20% and 10%"},
          {AlertKind::microphone, "Microphone in use", "When an app starts listening"}}},
        {"network",
         "Connection",
         "Went offline and came back",
         {{AlertKind::offline, "Went offline", "And when the connection is back"}}},
    };
}

std::vector<AlertKind> AlertGroup::kinds() const {
    std::vector<AlertKind> list;
    for (const auto& item : items)
        list.push_back(item.kind);
    return list;
}

std::string AlertGroup::count(const std::set<AlertKind>& enabled) const {
    std::size_t n = 0;
    for (const auto& item : items)
        n += enabled.count(item.kind);
    if (n == 0) return "Off";
    return std::to_string(n) + " of " + std::to_string(items.size());
}

bool AlertGroup::isOn(const std::set<AlertKind>& enabled) const {
    for (const auto& item : items)
        if (enabled.count(item.kind)) return true;
    return false;
}

} // namespace tavrix::app
