#pragma once

#include "Vocabulary/Palette.hpp"

#include <QColor>
#include <QVariantMap>

namespace tavrix::app {

inline QColor toQColor(const Rgba& c) {
    return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green), static_cast<float>(c.blue),
                            static_cast<float>(c.alpha));
}

inline QColor resolved(const AdaptiveColor& color, bool dark) {
    return toQColor(color.resolve(dark));
}

/// An appearance-dependent colour as QML sees it: {light, dark}; a view picks one after Theme.dark.
inline QVariantMap colorPair(const AdaptiveColor& color) {
    return {{QStringLiteral("light"), resolved(color, false)}, {QStringLiteral("dark"), resolved(color, true)}};
}

} // namespace tavrix::app
