#pragma once

#include "Model/Strain.hpp"
#include "Tray/TrayItems.hpp"

#include <QColor>

#include <optional>

namespace tavrix::app {

/// The main tray item: the strain badge while strain shows on it (a compact menu bar with "warnUnderStrain"
/// on), else the mark, with the update dot and "Tavrix, update ready" while an update is ready.
namespace MainItem {

TrayItemLook look(const std::optional<Strain>& strain, const SettingsStore& settings, bool updateReady,
                  const QColor& ink);

/// Redraws the tray whenever `changed` of `source` says the ready version came or went (the updater's
/// availableChanged).
template <class Source, class Signal> void follow(TrayItems& tray, const Source& source, Signal changed) {
    QObject::connect(&source, changed, &tray, &TrayItems::refresh);
}

} // namespace MainItem

} // namespace tavrix::app
