#pragma once

#include "Onboarding/OnboardingServices.hpp"
#include "Vocabulary/Metric.hpp"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <set>
#include <string>
#include <vector>

namespace tavrix::app {

/// The menu-bar page: which metric items are on (read when the page is built, written at each switch) and
/// their order in the preview. The style and the login switch belong to the flow. Main thread only.
class MenuBarSetupModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the onboarding context")

    /// The items of the preview, in menu-bar order: the case names of the metrics that are on.
    Q_PROPERTY(QStringList shownItems READ shownItems NOTIFY shownChanged)
    /// The switch rows: {metric, name, on}, CPU, Memory, Network, Temperature, then GPU, Disk, Battery.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY shownChanged)

public:
    /// The metrics on after the settings: a stored Bool decides, anything else gives the metric's default.
    static std::set<Metric::Kind> storedShown(const SettingsStore& settings);
    /// The row name of a metric ("Battery" for power).
    static std::string rowName(Metric metric);

    explicit MenuBarSetupModel(const OnboardingServices& services, QObject* parent = nullptr);

    const std::set<Metric::Kind>& shown() const { return shown_; }
    /// Switches a metric's item on or off and writes "menuBar.<metric>".
    Q_INVOKABLE void setShown(const QString& metric, bool on);
    /// The look a metric's item is drawn in ("value", "graph" or "both") and whether names stand above
    /// values, as the tray draws them.
    Q_INVOKABLE QString modeOf(const QString& metric) const;
    Q_INVOKABLE bool labels() const;

    QStringList shownItems() const;
    QVariantList rows() const;

signals:
    void shownChanged();

private:
    OnboardingServices services_;
    std::set<Metric::Kind> shown_;
};

} // namespace tavrix::app
