#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace tavrix::platform {

/// A named system value as the kernel hands it over: its bytes in host byte order. The vector's size is the
/// length the kernel reports (4 for a 32-bit integer, 8 for a 64-bit one, the record's size for a record).
using RawValue = std::vector<std::uint8_t>;

/// Named system values ("hw.memsize", "vm.swapusage", "kern.memorystatus_vm_pressure_level", ...).
class SystemValues {
public:
    virtual ~SystemValues() = default;

    /// The value's raw bytes; absent when the name is unknown or cannot be read.
    virtual std::optional<RawValue> read(std::string_view name) = 0;
};

/// The record behind "vm.swapusage": sizes in bytes, 32 bytes in all.
struct SwapUsageRecord {
    std::uint64_t total = 0;
    std::uint64_t available = 0;
    std::uint64_t used = 0;
    std::uint32_t pageSize = 0;
    std::int32_t encrypted = 0;
};
static_assert(sizeof(SwapUsageRecord) == 32);

/// The raw bytes of a plain value (an integer of a given width, a record).
template <class T> RawValue rawValue(const T& value) {
    RawValue bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

/// The running system's named values (the Linux backend over "/").
SystemValues& systemValues();

} // namespace tavrix::platform
