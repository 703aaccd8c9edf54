#pragma once

#include "Vocabulary/Format.hpp"
#include "Vocabulary/Metric.hpp"

#include "QtText.hpp"

#include <QString>

namespace tavrix {
class SettingsStore;
}

namespace tavrix::app {

/// What the view models read beside the snapshot: the user's settings (display units, read at every use)
/// and this program's own app id. Set once by the application before the first view loads.
namespace ViewContext {

void setSettings(const SettingsStore* settings);
/// The display units as the settings say now (defaults without settings).
DisplayUnits units();
/// The stats' context now: units, uptime, open apps and the number of screens.
StatContext statContext();

/// This program's own app id (its desktop file's path); empty when unknown.
void setOwnBundlePath(QString path);
QString ownBundlePath();

} // namespace ViewContext

} // namespace tavrix::app
