#pragma once

#include "TavrixKit/Support/Clock.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace tavrix::app {

/// A software-update framework as the updater uses it: it makes a standard controller that checks the
/// product's feed on its own schedule, answers two facts with change notices, keeps the automatic-check
/// setting, starts a user's check, and asks its two delegates four questions. All calls and notices come on
/// the main thread.
class UpdateFramework {
public:
    /// A found update as the delegates see it.
    struct Item {
        std::string displayVersion;
    };

    /// What the user chose about an update in the framework's window.
    enum class Choice { skip = 0, install = 1, dismiss = 2 };

    /// Keeps a change notice registered while it lives.
    class Observation {
    public:
        Observation() = default;
        explicit Observation(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
        Observation(Observation&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
        Observation& operator=(Observation&& other) noexcept {
            if (this != &other) {
                if (cancel_) cancel_();
                cancel_ = std::exchange(other.cancel_, nullptr);
            }
            return *this;
        }
        Observation(const Observation&) = delete;
        Observation& operator=(const Observation&) = delete;
        ~Observation() {
            if (cancel_) cancel_();
        }

    private:
        std::function<void()> cancel_;
    };

    /// The updater delegate role.
    class UpdaterDelegate {
    public:
        virtual ~UpdaterDelegate() = default;
        virtual void userMadeChoice(Choice choice, const Item& item) = 0;
    };

    /// The user-driver delegate role.
    class UserDriverDelegate {
    public:
        virtual ~UserDriverDelegate() = default;
        virtual bool supportsGentleScheduledUpdateReminders() const = 0;
        /// Should the framework itself show an update found by a scheduled check now?
        virtual bool shouldHandleShowingScheduledUpdate(const Item& item, bool immediateFocus) = 0;
        /// The framework will show the update itself (`handlesShowing`) or leaves it to the app.
        virtual void willHandleShowingUpdate(bool handlesShowing, const Item& item) = 0;
    };

    /// The controller's one updater.
    class Updater {
    public:
        virtual ~Updater() = default;
        virtual bool canCheckForUpdates() const = 0;
        virtual std::optional<WallTime> lastUpdateCheckDate() const = 0;
        virtual bool automaticallyChecksForUpdates() const = 0;
        virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
        /// Told after each change; never for the value at the time of the call.
        virtual Observation observeCanCheckForUpdates(std::function<void()> changed) = 0;
        virtual Observation observeLastUpdateCheckDate(std::function<void()> changed) = 0;
    };

    /// The standard updater controller.
    class Controller {
    public:
        virtual ~Controller() = default;
        virtual Updater& updater() = 0;
        /// Starts a check at once and presents its result in the framework's own windows.
        virtual void checkForUpdates() = 0;
    };

    virtual ~UpdateFramework() = default;
    /// Makes the controller; its updater checks automatically from then on when `startingUpdater`.
    virtual std::unique_ptr<Controller> makeStandardController(bool startingUpdater, UpdaterDelegate& updaterDelegate,
                                                               UserDriverDelegate& userDriverDelegate) = 0;
};

} // namespace tavrix::app
