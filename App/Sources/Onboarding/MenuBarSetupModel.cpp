/*
 * Keeps the set of metrics switched on in the menu bar and turns it into lists for QML. The
 * constructor reads the set from the settings once; after that setShown changes the set and the
 * store together, while rows and shownItems read only the set. Modes and labels are not kept but
 * read from the settings at each call.
 */
#include "Onboarding/MenuBarSetupModel.hpp"

#include "QtText.hpp"
#include "TavrixKit/Settings/SettingsStore.hpp"
#include "TrayPictures/MenuBarItems.hpp"
#include "TrayPictures/MenuBarRenderer.hpp"

namespace tavrix::app {

std::set<Metric::Kind> MenuBarSetupModel::storedShown(const SettingsStore& settings) {
    std::set<Metric::Kind> shown;
    for (Metric::Kind kind : Metric::allCases) {
        const Metric metric(kind);
        const bool fallback = MenuBarItems::isInMenuBarByDefault(metric);
        // The key must be built as in setShown, or a switch would not be found again.
        if (settings.boolean("menuBar." + std::string(metric.rawValue()), fallback)) shown.insert(kind);
    }
    return shown;
}

std::string MenuBarSetupModel::rowName(Metric metric) {
    if (metric == Metric::power) return "Battery";
    return std::string(metric.title());
}

MenuBarSetupModel::MenuBarSetupModel(const OnboardingServices& services, QObject* parent)
    : QObject(parent), services_(services) {
    // Without settings the set starts empty; the metrics' defaults are not applied.
    if (services_.settings) shown_ = storedShown(*services_.settings);
}

void MenuBarSetupModel::setShown(const QString& raw, bool on) {
    auto metric = Metric::fromRawValue(raw.toStdString());
    if (!metric) return;
    if (on)
        shown_.insert(*metric);
    else
        shown_.erase(*metric);
    // Sent once the set is changed but before the store is written, so a directly connected slot
    // must read the set, not the setting.
    emit shownChanged();
    if (services_.settings) services_.settings->set("menuBar." + std::string(metric->rawValue()), on);
}

QString MenuBarSetupModel::modeOf(const QString& raw) const {
    auto metric = Metric::fromRawValue(raw.toStdString());
    if (!metric || !services_.settings) return QStringLiteral("value");
    return qt(rawValue(MenuBarItems::mode(*metric, *services_.settings)));
}

bool MenuBarSetupModel::labels() const {
    return !services_.settings || MenuBarRenderer::showsLabels(*services_.settings);
}

QStringList MenuBarSetupModel::shownItems() const {
    QStringList items;
    // Walking the menu-bar order, not the set, fixes the order of the result.
    for (Metric metric : MenuBarItems::menuBarOrder())
        if (shown_.count(metric)) items.append(qt(metric.rawValue()));
    return items;
}

QVariantList MenuBarSetupModel::rows() const {
    QVariantList list;
    for (Metric metric : MenuBarItems::menuBarOrder())
        list.append(QVariantMap{{QStringLiteral("metric"), qt(metric.rawValue())},
                                {QStringLiteral("name"), qt(rowName(metric))},
                                {QStringLiteral("on"), shown_.count(metric) > 0}});
    return list;
}

} // namespace tavrix::app
