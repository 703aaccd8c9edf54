#pragma once

#include "TavrixKit/Platform/Linux/LinuxBusLink.hpp"
#include "TavrixKit/Platform/StatusNotifier.hpp"
#include "TavrixKit/Support/SerialWorker.hpp"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace sdbus {
class IConnection;
class IObject;
class IProxy;
} // namespace sdbus

namespace tavrix::platform {

/// Status items over the StatusNotifierItem protocol on the session bus. Each item has a connection and a
/// bus name of its own ("org.kde.StatusNotifierItem-PID-N") with the item at /StatusNotifierItem, which every
/// host finds. The items are registered with the org.kde.StatusNotifierWatcher whenever it is there: its owner
/// is followed, so a watcher that starts later (a panel started after us, or restarted) gets them at once,
/// and its going away is reported, for the caller to show the items another way meanwhile. The items offer
/// no menu: hosts then report a right click as ContextMenu, which comes as a click of its own.
///
/// All bus work happens on a thread of its own (connections, names, registrations) or on the items' bus
/// threads (the host's questions and clicks); no call waits for the bus.
class LinuxStatusNotifier final : public StatusNotifier {
public:
    static constexpr std::string_view kWatcherName = "org.kde.StatusNotifierWatcher";
    static constexpr std::string_view kWatcherPath = "/StatusNotifierWatcher";
    static constexpr std::string_view kWatcherInterface = "org.kde.StatusNotifierWatcher";
    static constexpr std::string_view kItemInterface = "org.kde.StatusNotifierItem";
    static constexpr std::string_view kItemPath = "/StatusNotifierItem";

    /// Starts connecting to the session bus; never waits. Without a session bus nothing is hosted.
    static std::unique_ptr<LinuxStatusNotifier> create();
    ~LinuxStatusNotifier() override;

    void setObserver(Observer observer) override;
    void show(const StatusItem& item) override;
    void remove(const std::string& id) override;

private:
    struct Published;

    LinuxStatusNotifier();
    void start();
    void watchOn(sdbus::IConnection& connection);
    void publish(const StatusItem& item);
    void unpublish(const std::string& id);
    void followWatcher();
    void registerAll();
    bool registerOne(const Published& item);
    void setHosted(bool hosted);
    std::string watcherProgram() const;
    void clicked(const std::string& id, Click click, int x, int y);
    StatusItem current(const std::string& id) const;

    mutable std::mutex itemsMutex_;
    std::map<std::string, StatusItem> items_; ///< what each item shows, read by the hosts' questions
    std::mutex observerMutex_;
    Observer observer_;

    // Owned by the worker thread.
    std::unique_ptr<sdbus::IConnection> calls_;                    ///< the worker's own questions (no loop)
    std::unique_ptr<LinuxBusLink> watch_;                          ///< the watcher's comings and goings, and the bus's
    std::unique_ptr<void, std::function<void(void*)>> ownerMatch_; ///< sdbus::Slot
    std::unique_ptr<void, std::function<void(void*)>> hostMatch_;
    std::map<std::string, std::unique_ptr<Published>> published_;
    bool watcherPresent_ = false;
    std::string host_; ///< the program that runs the watcher
    bool hosted_ = false;
    bool reported_ = false;
    int serial_ = 0;

    SerialWorker worker_{"tavrix.tray"}; ///< last: stopped first
};

} // namespace tavrix::platform
