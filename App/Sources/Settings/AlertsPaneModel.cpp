/*
 * Holds one set of enabled alert kinds and works out the preset, its note and the group rows from
 * that set each time they are read. A change goes into the settings store and the set, the alert
 * centre is told, and enabledChanged then makes QML read the derived values again. The centre is
 * held weakly and may be absent; writes still reach the store then.
 */
#include "Settings/AlertsPaneModel.hpp"

#include "Settings/AlertGroup.hpp"
#include "SettingsModel.hpp"
#include "TavrixKit/Settings/SettingsStore.hpp"
#include "ViewContext.hpp"
#include "Vocabulary/AlertPreset.hpp"

namespace tavrix::app {

AlertsPaneModel::AlertsPaneModel(QObject* parent) : QObject(parent) {
    // Without a shared settings model the store pointer stays null and the set stays empty, so
    // choose and set return early.
    if (SettingsModel* model = SettingsModel::shared()) {
        settings_ = &model->store();
        enabled_ = enabledAlertKinds(*settings_);
    }
}

AlertsPaneModel::AlertsPaneModel(SettingsStore& settings, AlertCenter* alerts, QObject* parent)
    : QObject(parent), settings_(&settings), enabled_(enabledAlertKinds(settings)) {
    // Going through the setter makes the authorizationChanged connection as well as storing the
    // pointer.
    setAlerts(alerts);
}

void AlertsPaneModel::componentComplete() {}

void AlertsPaneModel::setAlerts(AlertCenter* alerts) {
    if (alerts_ == alerts) return;
    // Without this, the previous centre would go on raising deniedChanged here.
    if (alerts_) disconnect(alerts_, nullptr, this, nullptr);
    alerts_ = alerts;
    if (alerts_) connect(alerts_, &AlertCenter::authorizationChanged, this, &AlertsPaneModel::deniedChanged);
    emit alertsChanged();
    // The denied value depends on which centre is attached, so a swap can change it with no
    // authorizationChanged from either one.
    emit deniedChanged();
}

QString AlertsPaneModel::preset() const {
    return qt(AlertPresets::name(AlertPresets::derive(enabled_)));
}

QString AlertsPaneModel::presetNote() const {
    return qt(AlertPresets::note(AlertPresets::derive(enabled_)));
}

QVariantList AlertsPaneModel::presetOptions() {
    QVariantList list;
    for (AlertPreset p : AlertPresets::offered)
        list.append(QVariantMap{{"value", qt(AlertPresets::name(p))}, {"title", qt(AlertPresets::title(p))}});
    return list;
}

QVariantList AlertsPaneModel::groups() const {
    QVariantList list;
    for (const AlertGroup& group : AlertGroup::all(ViewContext::units())) {
        QVariantList items;
        for (const auto& item : group.items) {
            items.append(QVariantMap{{"kind", qt(rawValue(item.kind))},
                                     {"title", qt(item.title)},
                                     {"detail", qt(item.detail.value_or(""))},
                                     {"on", enabled_.count(item.kind) > 0}});
        }
        QStringList kinds;
        for (AlertKind k : group.kinds())
            kinds << qt(rawValue(k));
        list.append(QVariantMap{{"id", qt(group.id)},
                                {"title", qt(group.title)},
                                {"detail", qt(group.detail)},
                                {"count", qt(group.count(enabled_))},
                                {"on", group.isOn(enabled_)},
                                {"kinds", kinds},
                                {"items", items}});
    }
    return list;
}

bool AlertsPaneModel::denied() const {
    return alerts_ && alerts_->authorization() == AlertCenter::Authorization::denied;
}

void AlertsPaneModel::tell() {
    if (alerts_) alerts_->settingsChanged();
}

void AlertsPaneModel::choose(const QString& name) {
    auto preset = AlertPresets::fromName(name.toStdString());
    if (!preset || !settings_ || *preset == AlertPreset::custom) return;
    // The returned set replaces the working copy before the signal goes out, so the preset and
    // groups read in answer to it are the new ones.
    enabled_ = AlertPresets::apply(*preset, *settings_, enabled_, [this] { tell(); });
    emit enabledChanged();
}

void AlertsPaneModel::set(const std::vector<AlertKind>& kinds, bool on) {
    if (!settings_) return;
    // Store and set change together for each kind, which keeps them in step. A kind listed twice
    // does no harm, as the second pass writes the same value.
    for (AlertKind kind : kinds) {
        settings_->set("alert." + std::string(rawValue(kind)), on);
        if (on)
            enabled_.insert(kind);
        else
            enabled_.erase(kind);
    }
    // Placed after the loop so that the centre is told once, when the keys of the whole list are
    // written.
    tell();
    emit enabledChanged();
}

void AlertsPaneModel::set(const QStringList& names, bool on) {
    std::vector<AlertKind> kinds;
    for (const QString& name : names) {
        // Unknown names are dropped and the rest still apply.
        if (auto kind = alertKind(name.toStdString())) kinds.push_back(*kind);
    }
    set(kinds, on);
}

void AlertsPaneModel::refreshAuthorization() {
    if (alerts_) alerts_->refreshAuthorization();
}

void AlertsPaneModel::sendTest() {
    if (!alerts_) return;
    QPointer<AlertsPaneModel> self(this);
    QPointer<AlertCenter> centre(alerts_);
    // The send waits in the callback for the refresh. Pane or centre may be gone when it runs, so
    // both are captured as QPointers, which turn null on destruction.
    alerts_->refreshAuthorization([self, centre] {
        if (!self || !centre) return;
        self->testResult_ = centre->sendTest();
        emit self->testResultChanged();
    });
}

} // namespace tavrix::app
