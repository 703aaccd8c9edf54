/*
 * Backs the alerts page of the first run: it maps the stored set of enabled alert kinds to one of
 * three levels, and a chosen level back to settings. The constructor reads the stored level, and
 * `apply` changes it, signals QML and then writes the settings. Chips and the example texts are
 * derived from the current level on each read, so the one signal is enough to update them. The
 * static functions need no model and depend on their arguments and the fixed list of kinds.
 */
#include "Onboarding/AlertsSetupModel.hpp"

#include "Alerts/AlertCenter.hpp"
#include "QtText.hpp"
#include "TavrixKit/Settings/SettingsStore.hpp"
#include "Vocabulary/AlertPreset.hpp"

namespace tavrix::app {

// The switch has no default, so a compiler with switch warnings on can point out a newly added
// kind that has no title here.
std::string_view onboardingTitle(AlertKind kind) {
    switch (kind) {
    case AlertKind::appCPU:
        return "High CPU";
    case AlertKind::memoryGrowing:
        return "Heavy memory use";
    case AlertKind::diskWrites:
        return "Heavy disk writes";
    case AlertKind::memoryPressure:
        return "Memory pressure";
    case AlertKind::diskFull:
        return "Disk almost full";
    case AlertKind::hotMac:
        return "Hot computer";
    case AlertKind::bluetoothBattery:
        return "Bluetooth battery low";
    case AlertKind::microphone:
        return "Microphone in use";
    case AlertKind::heavyOnBattery:
        return "Heavy on battery";
    case AlertKind::gpuBusy:
        return "GPU busy";
    case AlertKind::appCrashed:
        return "App crashed";
    case AlertKind::throttling:
        return "Slowing down to cool";
    case AlertKind::restart:
        return "Restart suggested";
    case AlertKind::macBattery:
        return "Battery low";
    case AlertKind::charged:
        return "Fully charged";
    case AlertKind::offline:
        return "Went offline";
    }
    // Reached only by a value outside the listed kinds.
    return "";
}

// Built once, on the first call, by filtering the full list; `more` takes the complement, so each
// kind lands in exactly one of the two lists.
const std::vector<AlertKind>& AlertsSetupModel::important() {
    static const std::vector<AlertKind> kinds = [] {
        std::vector<AlertKind> list;
        for (AlertKind kind : allAlertKinds)
            if (isImportant(kind)) list.push_back(kind);
        return list;
    }();
    return kinds;
}

const std::vector<AlertKind>& AlertsSetupModel::more() {
    static const std::vector<AlertKind> kinds = [] {
        std::vector<AlertKind> list;
        for (AlertKind kind : allAlertKinds)
            if (!isImportant(kind)) list.push_back(kind);
        return list;
    }();
    return kinds;
}

// Any partial set reads as "important", whichever kinds it holds: one enabled kind out of 16 gives
// "important", just as 15 do.
std::string AlertsSetupModel::level(const std::set<AlertKind>& enabled) {
    if (enabled.empty()) return "never";
    if (enabled.size() == allAlertKinds.size()) return "everything";
    return "important";
}

std::vector<AlertsSetupModel::Chip> AlertsSetupModel::chips(std::string_view preset) {
    std::vector<Chip> list;
    if (preset == "never") return list;
    // With "everything", the important kinds come first and are dimmed, and the additional ones
    // follow undimmed, so what this level adds stands out. With "important", the same first chips
    // appear undimmed.
    const bool dim = preset == "everything";
    for (AlertKind kind : important())
        list.push_back({std::string(onboardingTitle(kind)), dim});
    if (dim)
        for (AlertKind kind : more())
            list.push_back({std::string(onboardingTitle(kind)), false});
    return list;
}

std::string AlertsSetupModel::question(bool hasNotch) {
    return hasNotch ? "When should your notch speak up?" : "When should Tavrix speak up?";
}

// The notch is looked up once, here, because the properties that depend on it are constant for
// QML. Without a settings store the level stays at its default, "important".
AlertsSetupModel::AlertsSetupModel(const OnboardingServices& services, QObject* parent)
    : QObject(parent), services_(services), hasNotch_(services.hasNotch && services.hasNotch()) {
    if (services_.settings) preset_ = qt(level(enabledAlertKinds(*services_.settings)));
}

void AlertsSetupModel::apply(const QString& preset) {
    const std::string p = preset.toStdString();
    // Any other text is ignored before the state changes, so `preset_` keeps to the three known
    // names.
    if (p != "important" && p != "everything" && p != "never") return;
    // The choice is shown before the store is checked, so the page responds to a tap even when
    // there is nowhere to save it.
    preset_ = preset;
    emit presetChanged();
    if (!services_.settings) return;
    AlertCenter* alerts = services_.alerts;
    // The dereference relies on `fromName` knowing each of the three names let through above. The
    // callback captures a copy of the alert centre's pointer instead of the model, and skips the
    // call when there is none.
    AlertPresets::apply(*AlertPresets::fromName(p), *services_.settings, enabledAlertKinds(*services_.settings),
                        [alerts] {
                            if (alerts) alerts->settingsChanged();
                        });
}

QVariantList AlertsSetupModel::levels() const {
    auto row = [](const char* preset, const char* title, const std::string& description) {
        return QVariantMap{{QStringLiteral("preset"), QString::fromLatin1(preset)},
                           {QStringLiteral("title"), QString::fromLatin1(title)},
                           {QStringLiteral("description"), qt(description)}};
    };
    // The counts come from the lists themselves, so these texts stay right when a kind is added or
    // changes group.
    return {
        row("important", "Only important",
            "When something needs you now. " + std::to_string(important().size()) + " kinds."),
        row("everything", "Everything",
            "Also when an app works hard. " + std::to_string(allAlertKinds.size()) + " kinds."),
        row("never", "Never", "No alerts. The menu bar still turns orange under strain."),
    };
}

QVariantList AlertsSetupModel::chipList() const {
    QVariantList list;
    for (const auto& chip : chips(preset_.toStdString()))
        list.append(QVariantMap{{QStringLiteral("title"), qt(chip.title)}, {QStringLiteral("dim"), chip.dim}});
    return list;
}

QString AlertsSetupModel::exampleTitle() const {
    if (preset_ == QLatin1String("everything")) return QStringLiteral("Chrome memory keeps growing");
    if (preset_ == QLatin1String("never")) return {};
    return QStringLiteral("Memory is almost full");
}

QString AlertsSetupModel::exampleDetail() const {
    if (preset_ == QLatin1String("everything")) return QStringLiteral("+1.7 GB in the last 40 minutes.");
    if (preset_ == QLatin1String("never")) return {};
    return QStringLiteral("Chrome is using the most: 7.2 GB.");
}

} // namespace tavrix::app
