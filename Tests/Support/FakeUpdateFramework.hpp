/*
 * Plays an update framework from one state block that the fake, the controllers it hands out and
 * their updaters share by shared pointer. Calls on a controller or updater leave their marks
 * there, while the fake's setters change facts there and run the registered observers.
 * makeStandardController() has to come before scheduledUpdate() and userChose(), which go through
 * the delegate pointers it stores.
 */
#pragma once

#include "Updates/UpdateFramework.hpp"

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tavrix::test {

/// A software-update framework driven by the test: it records the controller it made and the calls made on
/// it, changes its two observed facts on request (announcing each change), and asks the delegates its
/// questions when told.
class FakeUpdateFramework final : public app::UpdateFramework {
public:
    struct State {
        bool canCheck = false;
        std::optional<WallTime> lastCheck;
        bool automaticChecks = true;
        int automaticWrites = 0;
        int userChecks = 0;
        int controllersMade = 0;
        bool startedAtOnce = false;
        // Both delegates are null until a controller is made and are not owned, so they must
        // outlive the calls made through them. Making another controller replaces them but keeps
        // the counts and observers.
        UpdaterDelegate* updaterDelegate = nullptr;
        UserDriverDelegate* userDriverDelegate = nullptr;
        std::map<int, std::function<void()>> canCheckObservers;
        std::map<int, std::function<void()>> lastCheckObservers;
        int nextObserver = 0;
    };

    std::unique_ptr<Controller> makeStandardController(bool startingUpdater, UpdaterDelegate& updaterDelegate,
                                                       UserDriverDelegate& userDriverDelegate) override {
        ++state_->controllersMade;
        state_->startedAtOnce = startingUpdater;
        state_->updaterDelegate = &updaterDelegate;
        state_->userDriverDelegate = &userDriverDelegate;
        return std::make_unique<FakeController>(state_);
    }

    State& state() { return *state_; }

    /// The framework's facts change; like key-value observation, every set is announced.
    void setCanCheck(bool value) {
        // Stored before announcing, so an observer that reads the fact back through the updater
        // sees the new value.
        state_->canCheck = value;
        announce(state_->canCheckObservers);
    }
    void setLastCheck(std::optional<WallTime> value) {
        state_->lastCheck = value;
        announce(state_->lastCheckObservers);
    }

    /// A scheduled check found `version`: asks whether the framework shows it, then tells the delegate who
    /// handles it. Returns the answer.
    bool scheduledUpdate(const std::string& version, bool immediateFocus) {
        Item item{version};
        const bool shows = state_->userDriverDelegate->shouldHandleShowingScheduledUpdate(item, immediateFocus);
        state_->userDriverDelegate->willHandleShowingUpdate(shows, item);
        return shows;
    }
    void userChose(Choice choice, const std::string& version) {
        state_->updaterDelegate->userMadeChoice(choice, Item{version});
    }

private:
    static void announce(const std::map<int, std::function<void()>>& observers) {
        // Loops over a copy because an observer may add or remove observers while it runs, which
        // could invalidate the map's iterator. One removed during the round is still called if its
        // turn was to come; one added waits for the next announcement.
        auto copy = observers;
        for (auto& [id, f] : copy)
            f();
    }

    class FakeUpdater final : public Updater {
    public:
        explicit FakeUpdater(std::shared_ptr<State> state) : state_(std::move(state)) {}
        bool canCheckForUpdates() const override { return state_->canCheck; }
        std::optional<WallTime> lastUpdateCheckDate() const override { return state_->lastCheck; }
        bool automaticallyChecksForUpdates() const override { return state_->automaticChecks; }
        void setAutomaticallyChecksForUpdates(bool on) override {
            state_->automaticChecks = on;
            ++state_->automaticWrites;
        }
        Observation observeCanCheckForUpdates(std::function<void()> changed) override {
            return add(state_->canCheckObservers, std::move(changed));
        }
        Observation observeLastUpdateCheckDate(std::function<void()> changed) override {
            return add(state_->lastCheckObservers, std::move(changed));
        }

    private:
        Observation add(std::map<int, std::function<void()>>& observers, std::function<void()> changed) {
            const int id = state_->nextObserver++;
            observers[id] = std::move(changed);
            // Held weakly so that an Observation does not keep the state alive. The list pointer
            // leads into that state, so it is followed only after the lock finds the state still
            // there.
            std::weak_ptr<State> weak = state_;
            auto* list = &observers;
            return Observation([weak, list, id] {
                if (weak.lock()) list->erase(id);
            });
        }
        std::shared_ptr<State> state_;
    };

    class FakeController final : public Controller {
    public:
        // The copy has to come before the move. Members are initialised in declaration order, so
        // state_ must stay declared ahead of updater_, or it would be copied from an emptied
        // pointer.
        explicit FakeController(std::shared_ptr<State> state) : state_(state), updater_(std::move(state)) {}
        Updater& updater() override { return updater_; }
        void checkForUpdates() override { ++state_->userChecks; }

    private:
        std::shared_ptr<State> state_;
        FakeUpdater updater_;
    };

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

} // namespace tavrix::test
