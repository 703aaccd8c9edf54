/*
 * Holds one action for the whole process; a request emits the signal first, then runs the action
 * if one is installed.
 */
#include "Main/WindowRequests.hpp"

namespace tavrix::app {

namespace {
std::function<void()>& openSettingsAction() {
    static std::function<void()> action;
    return action;
}
} // namespace

void WindowRequests::setOpenSettings(std::function<void()> action) {
    openSettingsAction() = std::move(action);
}

void WindowRequests::openSettings() {
    emit settingsRequested();
    if (openSettingsAction()) openSettingsAction()();
}

} // namespace tavrix::app
