#pragma once

#include "TavrixKit/Platform/MachineFacts.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavrix::platform {

/// Whether a DMI text is a vendor's placeholder rather than a name ("To Be Filled By O.E.M.", "Default
/// string", "System Product Name", …) or blank.
bool isPlaceholderProductName(std::string_view text);

/// The "model name" of the first processor in /proc/cpuinfo; absent when there is none.
std::optional<std::string> parseCPUModelName(std::string_view cpuinfo);

/// The product name is DMI's product_name unless that is a placeholder, else the device tree's model (raw,
/// up to its zero byte). "disk0" is the physical disk under "/" (through partitions, dm and md to the first
/// member), else the first disk that is not removable, loop, ram or zram; its size is 512-byte sectors.
class LinuxMachineFacts final : public MachineFacts {
public:
    explicit LinuxMachineFacts(std::filesystem::path root = "/");

    std::optional<std::string> productName() override;
    std::optional<double> diskSize(std::string_view name) override;

private:
    std::optional<std::filesystem::path> rootDisk() const;
    std::optional<std::filesystem::path> firstFixedDisk() const;

    std::filesystem::path root_;
};

} // namespace tavrix::platform
