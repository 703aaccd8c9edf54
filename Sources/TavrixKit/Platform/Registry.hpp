#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>
#include <vector>

namespace tavrix::platform {

/// A registry entry's property set: a JSON object whose values are numbers, texts, Booleans, lists and nested
/// property sets. Any other JSON value stands for properties that do not read as a string-keyed dictionary.
using Properties = nlohmann::json;

/// Registry-style services of the hardware, looked up by class name ("IOBlockStorageDriver", "IOAccelerator").
class Registry {
public:
    virtual ~Registry() = default;

    /// The property sets of every service of that class, in registry order; an entry is absent when that
    /// service's properties cannot be read. Empty when no service matches; absent when the look-up fails.
    virtual std::optional<std::vector<std::optional<Properties>>> matching(std::string_view className) = 0;
};

/// The running system's block-storage drivers (the Linux backend over "/"): answers "IOBlockStorageDriver".
Registry& systemBlockStorage();
/// The running system's accelerators (the Linux backend over "/"): answers "IOAccelerator".
Registry& systemAccelerators();

} // namespace tavrix::platform
