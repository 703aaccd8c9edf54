#pragma once

#include <functional>
#include <memory>
#include <string>

namespace tavrix::platform {

/// The running copy's well-known name on the session bus, whose Activate method brings it forward: the way a later
/// start reaches it when the sockets cannot (another runtime folder, another network namespace). The name is owned
/// on a thread of its own, so no caller waits on the bus.
class BusActivation {
public:
    /// Takes `name` in the background; `activated` runs on the bus's thread for each call of Activate.
    BusActivation(std::string name, std::function<void()> activated);
    ~BusActivation();
    BusActivation(const BusActivation&) = delete;
    BusActivation& operator=(const BusActivation&) = delete;

    /// Calls Activate on the owner of `name` (blocking, a few seconds at most); empty when it answered, else why.
    static std::string activate(const std::string& name);

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace tavrix::platform
