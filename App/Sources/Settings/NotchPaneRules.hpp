#pragma once

#include "Notch/NotchStat.hpp"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix {
class SettingsStore;
}

namespace tavrix::app {

/// The Notch pane's rules: the Home chips, the side pickers' options and the preview's wing widths.
class NotchPaneRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    struct Option {
        std::string title;
        std::string value;
        bool operator==(const Option&) const = default;
    };
    struct Widths {
        double left = 0;
        double right = 0;
        bool operator==(const Widths&) const = default;
    };

    /// Adds the stat to the Home list (when it holds at most two) or removes it (when it holds more than
    /// one), and stores the clean list. Absent when nothing changes; nothing is stored then.
    static std::optional<std::string> toggle(const SettingsStore& settings, NotchStat stat);
    /// The options of one side picker given the other side's value.
    static std::vector<Option> sideOptions(std::string_view taken);
    /// The wing widths of the sides preview; `playing` when some app plays sound.
    static Widths widths(std::string_view left, std::string_view right, bool gauges, bool labels, bool playing);

    /// For QML: the chips as [{stat, title, selected, enabled, metric}].
    Q_INVOKABLE QVariantList chips(const QString& storedHome) const;
    /// For QML: the Home page's figures as the notch shows them, in stored order with repeats kept.
    Q_INVOKABLE QStringList home(const QString& storedHome) const;
    /// Taps a chip: stores the new list (and says whether it stored anything).
    Q_INVOKABLE bool tap(const QString& stat) const;
    Q_INVOKABLE QVariantList options(const QString& taken) const;
    Q_INVOKABLE QVariantMap wingWidths(const QString& left, const QString& right, bool gauges, bool labels,
                                       bool playing) const;
};

} // namespace tavrix::app
