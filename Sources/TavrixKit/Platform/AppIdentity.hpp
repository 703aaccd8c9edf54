#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace tavrix {

/// Whom a process counts under: an app (id = its bundle path; on Linux its desktop file's path), the
/// operating system, or a command-line tool (id = the tool's name).
struct AppIdentity {
    enum class Kind { app, system, tool };

    Kind kind = Kind::tool;
    std::string id;

    /// Every process of the operating system counts under this one.
    static AppIdentity system() { return {Kind::system, "Linux System"}; }

    bool operator==(const AppIdentity&) const = default;
};

} // namespace tavrix

template <> struct std::hash<tavrix::AppIdentity> {
    std::size_t operator()(const tavrix::AppIdentity& a) const noexcept {
        return std::hash<std::string>{}(a.id) * 31u + static_cast<std::size_t>(a.kind);
    }
};
