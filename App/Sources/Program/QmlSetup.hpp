#pragma once

class QQmlEngine;

namespace tavrix::app {

/// Prepares an engine for the app's views: the module import path and the app icon provider.
void prepareEngine(QQmlEngine& engine);

} // namespace tavrix::app
