#pragma once

#include "TavrixKit/Platform/AppIdentity.hpp"
#include "TavrixKit/Platform/Policy/ProcessIdentity.hpp"
#include "TavrixKit/Readers/ProcessSampler.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {

/// The processes of one identity, with their CPU and memory summed.
struct AppGroup {
    AppIdentity identity;
    std::string name;
    std::vector<ProcessSample> processes;
    double cpu = 0;
    std::uint64_t memory = 0;

    AppGroup() = default;
    AppGroup(AppIdentity identity, std::string name, std::vector<ProcessSample> processes);

    /// Replaces the processes and recomputes `cpu` and `memory`.
    void setProcesses(std::vector<ProcessSample> list);

    std::uint64_t diskRead() const;
    std::uint64_t diskWritten() const;
    /// Processes whose usage could not be read.
    std::int64_t hiddenCount() const;
};

/// Whom each process counts under (an app, the system, or a named command-line tool), the names of those
/// identities, and the folding of one sample's processes into apps. Stateless; callable from any thread.
struct AppGrouping {
    using NameFor = std::function<std::string(const AppIdentity&)>;

    /// Every non-bundle process under "/Library/Developer/" counts under this one.
    static AppIdentity developerTools() { return {AppIdentity::Kind::tool, "Developer Tools"}; }

    /// The identity of an executable path by the bundle and system-folder rule.
    static AppIdentity identity(std::string_view path);

    /// The name of a command-line tool: the last path component that is not a version or a bin-like folder.
    static std::string toolName(std::string_view path);

    /// The shown name of an identity, without invisible format characters. An app's name comes from its
    /// desktop file's Name= (its id ending in ".desktop"), else from its last path component.
    static std::string displayName(const AppIdentity& identity);

    /// Folds processes into groups: by identity, tools joined to the app whose folder they run from, apps of
    /// the same name merged; sorted by CPU, largest first. The processes move into the groups (pass a list
    /// that is no longer needed with std::move, and no copy of it is made).
    static std::vector<AppGroup> group(std::vector<ProcessSample> processes,
                                       const NameFor& nameFor = &AppGrouping::displayName);

    // The Linux rule, beside the path rule above, lives with the process table (policy::linuxIdentity): a
    // desktop app's systemd unit or an executable that a desktop entry launches makes an app whose id is the
    // desktop file's path; kernel threads, daemons and the session's services are the system; the rest are
    // tools named by toolName(path).

    /// Whom a Linux process counts under (policy::linuxIdentity).
    static AppIdentity identity(const LinuxProcessFacts& facts, const DesktopEntries& entries);

    /// The desktop file ids that a systemd unit name may stand for (policy::unitDesktopIds).
    static std::vector<std::string> appIds(std::string_view unit);

    /// Text without Unicode format characters (general category Cf: direction marks, zero-width characters).
    static std::string removingFormatCharacters(std::string_view text);

    /// Text in lower case (Unicode simple case mapping).
    static std::string lowercased(std::string_view text);
};

} // namespace tavrix
