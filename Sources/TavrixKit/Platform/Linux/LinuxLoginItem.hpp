#pragma once

#include "TavrixKit/Platform/LoginItem.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace tavrix::platform {

/// The login item as an XDG autostart entry: `folder`/tavrix.desktop with Type=Application, Name=Tavrix and
/// an Exec= that starts exactly `program`. Written whole (temporary file, fsync, rename), removed when off. An entry
/// that is a symbolic link is written in place, and turned off with Hidden=true, only when it leads to a desktop
/// entry of this user's (`writeOwnFile`); any other link is left as it is and the change fails.
class LinuxLoginItem final : public LoginItem {
public:
    LinuxLoginItem(std::filesystem::path folder, std::string program);

    bool enabled() override;
    bool setEnabled(bool on) override;

    std::filesystem::path file() const { return folder_ / "tavrix.desktop"; }

    /// The Exec= value that starts `program` with no arguments: the path quoted and escaped by the Desktop
    /// Entry rules ("…" with \" \` \$ \\ inside, %% for %), then escaped as a string value (\\ for \).
    static std::string execValue(std::string_view program);
    /// The autostart file for `program`.
    static std::string entryText(std::string_view program);
    /// Whether an autostart file's text starts its app: it is a desktop entry with neither Hidden=true nor
    /// X-GNOME-Autostart-enabled=false.
    static bool startsApp(std::string_view text);

private:
    std::filesystem::path folder_;
    std::string program_;
};

} // namespace tavrix::platform
