#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>

namespace tavrix::app {

/// The texts of the notch's sound card.
class NotchSoundText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    /// The master volume's percent: the shown level (0…1) times 100 with no decimals and "%", or "–%"
    /// without one. A muted output still shows its level.
    static std::string percent(std::optional<double> level);
    /// `percent` for QML: `known` false when there is neither a drag nor a volume.
    Q_INVOKABLE static QString volumePercent(bool known, double level);
};

} // namespace tavrix::app
