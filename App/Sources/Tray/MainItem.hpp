#pragma once

#include "Model/Strain.hpp"
#include "Tray/TrayItems.hpp"

#include <QColor>

#include <optional>

namespace tavrix::app {

class Updater;

/// The main tray item: the strain badge while strain shows on it (a compact menu bar with "warnUnderStrain"
/// on), else the mark, with the update dot and "Tavrix, update ready" while an update is ready.
namespace MainItem {

TrayItemLook look(const std::optional<Strain>& strain, const SettingsStore& settings, bool updateReady,
                  const QColor& ink);

/// Redraws the tray whenever the updater's ready version comes or goes.
void follow(TrayItems& tray, const Updater& updater);

} // namespace MainItem

} // namespace tavrix::app
