#pragma once

// Whom a Linux process counts under. The process table applies this rule when it meets a process, and the
// readers above it name and group what it decided, so it lives here, below both.

#include "TavrixKit/Platform/AppIdentity.hpp"
#include "TavrixKit/Platform/Policy/DesktopEntries.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

/// What the Linux rule looks at to decide whom a process counts under (read once per program a process runs).
struct LinuxProcessFacts {
    std::int32_t pid = 0;
    /// The executable, else the absolute argv[0] (any argv[0] for a program run from a memfd), else "[comm]".
    std::string path;
    bool kernelThread = false; ///< a thread of the kernel (no user space)
    bool otherUser = false;    ///< runs under another user than the one we monitor for
    /// Started outside every login session: its audit login uid is unset while ours is set (a daemon started
    /// at boot, whichever user it runs as). False when either is unknown.
    bool outsideSessions = false;
    std::string cgroup; ///< its systemd cgroup path ("/user.slice/.../app.slice/app-…-ID-….scope")
};

namespace policy {

/// Whom a Linux process counts under, in order:
/// 1. the system: kernel threads, PID 1, other users' processes, and every process outside a user session
///    (a systemd cgroup outside /user.slice; without a systemd cgroup, started outside the login sessions);
/// 2. a desktop app when the deepest systemd unit of its cgroup names an installed entry (in a terminal's unit,
///    only the terminal's own programs);
/// 3. the system for the session's user services: the user manager, units under its session.slice and
///    background.slice, and the *.service units directly in its app.slice (or directly under it);
/// 4. a desktop app when an entry starts its executable;
/// 5. otherwise a tool named by toolName(path) ("[comm]" as is).
AppIdentity linuxIdentity(const LinuxProcessFacts& facts, const DesktopEntries& entries);

/// The desktop file ids (without ".desktop") that a systemd unit name may stand for, most likely first:
/// "app[-launcher]-ID[-random].scope", "app[-launcher]-ID[@random].service", "dbus-:BUS-ID@N.service",
/// "snap.SNAP.APP[-uuid].scope". Empty for any other unit.
std::vector<std::string> unitDesktopIds(std::string_view unit);

/// The name of a command-line tool: the last path component that is not a version or a bin-like folder.
std::string toolName(std::string_view path);

/// The name of a program at a path: its last non-empty "/"-separated component, the whole path when it has
/// none. A bracketed pseudo-path ("[kworker/0:1]") is its own name.
std::string_view programName(std::string_view path);

} // namespace policy
} // namespace tavrix
