/*
 * Hands the user on to the settings window: the pane choice goes through the shared settings
 * store, the rest through two callbacks, each skipped when unset.
 */
#include "Updates/WhatsNewModel.hpp"

#include "TavrixKit/Settings/SettingsStore.hpp"

namespace tavrix::app {

WhatsNewModel::WhatsNewModel(SettingsStore& settings, Actions actions, QObject* parent)
    : QObject(parent), settings_(settings), actions_(std::move(actions)) {}

void WhatsNewModel::seeAll() {
    settings_.set("settingsTab", std::string("updates"));
    if (actions_.openSettings) actions_.openSettings();
    if (actions_.activate) actions_.activate();
}

} // namespace tavrix::app
