#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tavrix {

/// A per-user folder, or why there is none (its user then keeps the data in memory for the run).
struct UserFolder {
    std::filesystem::path path; ///< absolute; empty when there is no folder
    std::string reason;         ///< why there is no folder; empty when there is one

    explicit operator bool() const { return !path.empty(); }
};

/// The user's folders, found the one way every part of the kit uses:
/// - home: `$HOME` when it is an absolute path, else the home folder of the user's password entry;
/// - config: an absolute `$XDG_CONFIG_HOME`, else home/.config;
/// - data: an absolute `$XDG_DATA_HOME`, else home/.local/share;
/// - runtime: an absolute `$XDG_RUNTIME_DIR`. Runtime files live with the login session (sockets, locks)
///   and never fall back to the home folder, which may be shared by several machines.
/// A variable that is unset, empty or relative is ignored, as the base directory rules ask.
class XDGFolders {
public:
    enum class Kind { home, config, data, runtime };

    /// Reads an environment variable (nullopt when unset).
    using Environment = std::function<std::optional<std::string>(const char* name)>;
    /// The home folder of the user's password entry (nullopt when there is no entry).
    using PasswordHome = std::function<std::optional<std::string>()>;

    /// The folder of `kind` for this process (its environment and password entry).
    static UserFolder find(Kind kind);
    static UserFolder home() { return find(Kind::home); }
    static UserFolder config() { return find(Kind::config); }
    static UserFolder data() { return find(Kind::data); }
    static UserFolder runtime() { return find(Kind::runtime); }

    /// The same rules over the given lookups (tests).
    static UserFolder find(Kind kind, const Environment& environment, const PasswordHome& passwordHome);
};

} // namespace tavrix
