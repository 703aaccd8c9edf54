/*
 * Lets a page choose what stands on each side of the notch and in which look, with the settings
 * store as the only place the choices are kept. Each setter writes the store, emits changed so
 * that QML reads the properties again, then has the real notch laid out. Without settings the
 * setters do nothing and the getters give the defaults. appeared() and disappeared() register the
 * page with the monitor as a compact view, and counted_ keeps the two in balance.
 */
#include "Onboarding/NotchSetupModel.hpp"

#include "Monitor.hpp"
#include "QtText.hpp"
#include "TavrixKit/Settings/SettingsStore.hpp"
#include "Vocabulary/NumberText.hpp"

namespace tavrix::app {

namespace {
// Wider than choices(): gpu, disk, download and temperature are not offered there, but a stored
// setting that holds one still gets the width of a stat.
bool isStat(std::string_view tag) {
    for (std::string_view stat : {"cpu", "memory", "battery", "gpu", "disk", "download", "temperature"})
        if (tag == stat) return true;
    return false;
}
} // namespace

const std::vector<std::pair<std::string, std::string>>& NotchSetupModel::choices() {
    static const std::vector<std::pair<std::string, std::string>> list{
        {"cpu", "CPU"}, {"memory", "Memory"}, {"battery", "Battery"}, {"icon", "Tavrix icon"}, {"none", "Nothing"}};
    return list;
}

bool NotchSetupModel::taken(std::string_view tag, std::string_view other) {
    return tag == other && tag != "none";
}

double NotchSetupModel::wingWidth(std::string_view style, bool labels) {
    return style == "gauges" && !labels ? 44 : 90;
}

double NotchSetupModel::sideWidth(std::string_view tag, double wing) {
    if (tag == "icon") return 36;
    return isStat(tag) ? wing : 0;
}

std::string NotchSetupModel::look(std::string_view style, bool labels) {
    // The names switch has no effect on the numbers look, so the style is tested first.
    if (style == "numbers") return "numbers";
    return labels ? "names" : "rings";
}

std::string NotchSetupModel::numbersText(const LiveSnapshot* snapshot) {
    if (!snapshot || !snapshot->cpu) return "–%";
    // The shares are added before rounding: 0.124 user and 0.054 system give 18%, where rounding
    // each first would give 17.
    return fixed((snapshot->cpu->user + snapshot->cpu->system) * 100, 0) + "%";
}

NotchSetupModel::NotchSetupModel(const OnboardingServices& services, QObject* parent)
    : QObject(parent), services_(services) {}

NotchSetupModel::~NotchSetupModel() {
    // Covers a page that is destroyed without having reported that it left the screen.
    disappeared();
}

void NotchSetupModel::appeared() {
    if (services_.settings) services_.settings->set("notchValues", true);
    // A second call without disappeared() between must not count the page twice.
    if (services_.monitor && !counted_) {
        services_.monitor->viewAppeared(Monitor::compact);
        counted_ = true;
    }
    // The figures were just switched on: the real notch shows them only once laid out again.
    layOut();
}

void NotchSetupModel::disappeared() {
    if (counted_ && services_.monitor) services_.monitor->viewDisappeared(Monitor::compact);
    // Cleared even when the monitor is gone, so a repeated call does nothing.
    counted_ = false;
}

void NotchSetupModel::setLeft(const QString& tag) {
    if (!services_.settings) return;
    // The tag is stored as it comes. That a stat belongs on one side only reaches the page through
    // the taken flag in rows().
    services_.settings->set("notchLeft", tag.toStdString());
    emit changed();
    layOut();
}

void NotchSetupModel::setRight(const QString& tag) {
    if (!services_.settings) return;
    services_.settings->set("notchRight", tag.toStdString());
    emit changed();
    layOut();
}

void NotchSetupModel::setLook(const QString& value) {
    if (!services_.settings) return;
    const std::string look = value.toStdString();
    // The three looks are stored in two settings: "rings" becomes style gauges with labels off.
    // "numbers" leaves the labels setting alone, and an unknown look changes nothing and sends no
    // signal.
    if (look == "numbers") {
        services_.settings->set("notchStyle", std::string("numbers"));
    } else if (look == "names" || look == "rings") {
        services_.settings->set("notchStyle", std::string("gauges"));
        services_.settings->set("notchLabels", look == "names");
    } else {
        return;
    }
    emit changed();
    layOut();
}

// A new sample does not emit changed, so QML has to call this again to get a newer figure.
QString NotchSetupModel::numbersPicture() const {
    const Monitor* monitor = services_.monitor;
    const LiveSnapshot* snapshot = nullptr;
    if (monitor) snapshot = monitor->menuBarSnapshot() ? monitor->menuBarSnapshot() : monitor->snapshot();
    return qt(numbersText(snapshot));
}

void NotchSetupModel::layOut() {
    // Both callbacks are optional, and nothing is laid out until the notch reports that it has
    // started.
    if (services_.notchStarted && services_.notchStarted() && services_.layoutNotch) services_.layoutNotch();
}

QString NotchSetupModel::left() const {
    // The default stands twice, for a missing value and for missing settings; the two must stay
    // equal.
    return services_.settings ? qt(services_.settings->text("notchLeft", "cpu")) : QStringLiteral("cpu");
}

QString NotchSetupModel::right() const {
    return services_.settings ? qt(services_.settings->text("notchRight", "memory")) : QStringLiteral("memory");
}

QString NotchSetupModel::style() const {
    return services_.settings ? qt(services_.settings->text("notchStyle", "gauges")) : QStringLiteral("gauges");
}

bool NotchSetupModel::labels() const {
    return !services_.settings || services_.settings->boolean("notchLabels", true);
}

QString NotchSetupModel::look() const {
    return qt(look(style().toStdString(), labels()));
}

double NotchSetupModel::leftWidth() const {
    // Both sides share one wing width: in the rings look, an icon on the left and memory on the
    // right take 36 and 44.
    return sideWidth(left().toStdString(), wingWidth(style().toStdString(), labels()));
}

double NotchSetupModel::rightWidth() const {
    return sideWidth(right().toStdString(), wingWidth(style().toStdString(), labels()));
}

QVariantList NotchSetupModel::rows(const std::string& selected, const std::string& other, const char* otherSide) const {
    QVariantList list;
    for (const auto& [tag, name] : choices()) {
        // With memory on the right, the left side's memory row is taken, with the hint "On the
        // right" and the tooltip "Already on the right side".
        const bool isTaken = taken(tag, other);
        list.append(QVariantMap{
            {QStringLiteral("tag"), qt(tag)},
            {QStringLiteral("name"), qt(name)},
            {QStringLiteral("selected"), tag == selected},
            {QStringLiteral("taken"), isTaken},
            {QStringLiteral("hint"), isTaken ? qt(std::string("On the ") + otherSide) : QString()},
            {QStringLiteral("tooltip"), isTaken ? qt(std::string("Already on the ") + otherSide + " side") : QString()},
        });
    }
    return list;
}

QVariantList NotchSetupModel::leftRows() const {
    return rows(left().toStdString(), right().toStdString(), "right");
}

QVariantList NotchSetupModel::rightRows() const {
    return rows(right().toStdString(), left().toStdString(), "left");
}

} // namespace tavrix::app
