#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavrix::platform {

/// Fixed facts of the machine that the interface shows: the product's name as the firmware gives it and the
/// size of a disk by its system name.
class MachineFacts {
public:
    virtual ~MachineFacts() = default;

    /// The raw bytes of the product-name entry (possibly ending in zero bytes); absent when there is none.
    virtual std::optional<std::string> productName() = 0;
    /// The disk's size in bytes ("disk0" is the internal disk); absent when unknown.
    virtual std::optional<double> diskSize(std::string_view name) = 0;
};

/// The running machine's facts (the Linux backend over "/").
MachineFacts& machineFacts();

} // namespace tavrix::platform
