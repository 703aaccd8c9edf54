/*
 * Keeps the settings pointer and app path the application hands over, and gathers display units
 * and system figures afresh at each call. The settings are not owned here, so they must outlive
 * their use or be reset to null.
 */
#include "ViewContext.hpp"

#include "Model/MacInfo.hpp"
#include "TavrixKit/Settings/SettingsStore.hpp"

#include <QGuiApplication>
#include <QScreen>

namespace tavrix::app::ViewContext {

namespace {
const SettingsStore* settingsStore = nullptr;
QString ownPath;
} // namespace

void setSettings(const SettingsStore* settings) {
    settingsStore = settings;
}

DisplayUnits units() {
    return settingsStore ? DisplayUnits::read(*settingsStore) : DisplayUnits{};
}

StatContext statContext() {
    StatContext context;
    context.units = units();
    context.uptime = MacInfo::uptime();
    context.openApps = OpenApps::count();
    context.displays = QGuiApplication::screens().size();
    return context;
}

void setOwnBundlePath(QString path) {
    ownPath = std::move(path);
}

QString ownBundlePath() {
    return ownPath;
}

} // namespace tavrix::app::ViewContext
