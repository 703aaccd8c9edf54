#pragma once

#include "TavrixKit/Platform/LoginItem.hpp"

#include "TavrixKit/Support/SafeFiles.hpp"

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

namespace tavrix::platform {

/// The login item as an XDG autostart entry: `folder`/tavrix.desktop with Type=Application, Name=Tavrix and
/// an Exec= that starts exactly `program`. Written whole (temporary file, fsync, rename), removed when off. An entry
/// that is a symbolic link is written in place, and turned off with Hidden=true, only when it leads to a desktop
/// entry of this user's that starts this app (`ours`); any other link is left as it is, the change fails and
/// `problem()` says why.
class LinuxLoginItem final : public LoginItem {
public:
    LinuxLoginItem(std::filesystem::path folder, std::string program);

    /// Whether the entry at `file()` starts this app at login: `startsApp`, and `ours` or it starts this program.
    bool enabled() override;
    bool setEnabled(bool on) override;
    /// Why the last change failed, else why a link at `file()` is left alone (as `enabled()` last found it).
    std::string problem() override;

    std::filesystem::path file() const { return folder_ / "tavrix.desktop"; }

    /// The Exec= value that starts `program` with no arguments: the path quoted and escaped by the Desktop
    /// Entry rules ("…" with \" \` \$ \\ inside, %% for %), then escaped as a string value (\\ for \).
    static std::string execValue(std::string_view program);
    /// The autostart file for `program`.
    static std::string entryText(std::string_view program);
    /// Whether an autostart file's text starts its app: it is a desktop entry with neither Hidden=true nor
    /// X-GNOME-Autostart-enabled=false.
    static bool startsApp(std::string_view text);
    /// Whether an autostart file is this app's: a desktop entry whose Exec= starts a program named "tavrix" (this
    /// or an earlier install). Another program's entry is never written into through a link.
    static bool ours(std::string_view text);

private:
    /// Whether an autostart file's Exec= starts exactly this item's program.
    bool startsProgram(std::string_view text) const;
    /// Makes the change; why it failed, or empty.
    std::string change(bool on);
    std::string refusalText(LinkRefusal why, int error) const;

    std::filesystem::path folder_;
    std::string program_;
    std::mutex mutex_;
    std::string linkProblem_;
    std::string writeProblem_;
};

} // namespace tavrix::platform
