#pragma once

#include "Monitor.hpp"
#include "Vocabulary/Metric.hpp"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace tavrix {
class SettingsStore;
}

namespace tavrix::app {

/// The Menu Bar pane's preview: the app's tray items as they stand now, drawn with the tray's own
/// renderer, trailing-aligned and cut at the leading edge when they need more room than the strip has.
class MenuBarPreview : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(tavrix::app::Monitor* monitor READ monitor WRITE setMonitor NOTIFY monitorChanged)
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY compactChanged)
    Q_PROPERTY(QColor ink READ ink WRITE setInk NOTIFY inkChanged)

public:
    /// One item of the strip, left to right.
    struct Item {
        enum class Kind { mark, strainBadge, metric, metricStrain, bluetooth, sound, clock };
        Kind kind;
        std::optional<Metric> metric;
        bool operator==(const Item& o) const {
            return kind == o.kind && metric.has_value() == o.metric.has_value() &&
                   (!metric || static_cast<Metric::Kind>(*metric) == static_cast<Metric::Kind>(*o.metric));
        }
    };

    /// The items for the settings, the pane's compact state, the metric under strain (if any) and whether a
    /// menu-bar copy of a sample exists.
    static std::vector<Item> items(const SettingsStore& settings, bool compact, std::optional<Metric> strained,
                                   bool hasSnapshot);

    /// The Bluetooth item: the symbol of the connected device with the lowest battery and its percent, else
    /// the radio-waves symbol alone (no percent).
    struct BluetoothLabel {
        std::string symbol;
        std::string percent;
        bool operator==(const BluetoothLabel&) const = default;
    };
    static BluetoothLabel bluetoothLabel(const std::optional<BluetoothSnapshot>& bluetooth);
    /// The clock's date pattern: abbreviated weekday, day and abbreviated month, in the locale's order and
    /// with its separators (its long date without the year).
    static QString dateFormat(const QLocale& locale);

    explicit MenuBarPreview(QQuickItem* parent = nullptr);

    Monitor* monitor() const { return monitor_; }
    void setMonitor(Monitor* monitor);
    bool compact() const { return compact_; }
    void setCompact(bool compact);
    QColor ink() const { return ink_; }
    void setInk(QColor ink);

    void paint(QPainter* painter) override;

signals:
    void monitorChanged();
    void compactChanged();
    void inkChanged();

private:
    QPointer<Monitor> monitor_;
    bool compact_ = false;
    QColor ink_ = Qt::black;
};

} // namespace tavrix::app
