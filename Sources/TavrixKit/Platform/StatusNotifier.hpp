#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tavrix::platform {

/// One picture of a status item: ARGB32 pixels, each in network byte order (alpha first), row after row.
struct StatusItemPicture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> argb;
    bool operator==(const StatusItemPicture&) const = default;
};

/// What a status item shows: an id of its own that stays for the life of the item (hosts keep per-item
/// choices by it), a title naming what it shows, its tooltip and its picture in one or more sizes.
struct StatusItem {
    std::string id;
    std::string title;
    std::string tooltip;
    std::vector<StatusItemPicture> pictures;
    bool operator==(const StatusItem&) const = default;
};

/// The desktop's status-notifier tray (the StatusNotifierItem protocol on the session bus): items put in
/// it, whether a tray host is there to show them, and the clicks its host reports.
class StatusNotifier {
public:
    enum class Click { primary, secondary, context };
    struct Observer {
        /// Whether a tray host now shows the items (its watcher came, went or refused them), and the name of the
        /// program that runs the watcher ("waybar", "lxqt-panel", "plasmashell"; empty when unknown). On any
        /// thread.
        std::function<void(bool hosted, const std::string& host)> hostedChanged;
        /// A click on the item `id`; `x`, `y` are where the host says it was (screen pixels). On any thread.
        std::function<void(const std::string& id, Click click, int x, int y)> clicked;
    };

    virtual ~StatusNotifier() = default;

    /// Replaces the observer. When this returns, the previous observer is no longer running.
    virtual void setObserver(Observer observer) = 0;
    /// Adds the item, or updates the one with its id (the host hears only what changed). Never waits.
    virtual void show(const StatusItem& item) = 0;
    /// Takes the item away. Never waits.
    virtual void remove(const std::string& id) = 0;
};

} // namespace tavrix::platform
