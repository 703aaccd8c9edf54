/*
 * Moves the first run from step to step and carries out what leaving a step requires. The list of
 * steps is worked out anew at each move from the notch and the permission flag, and next() ends
 * the run by calling finish on the last step. The menu-bar style is written as soon as it is
 * chosen, while the login choice stays in memory until next() leaves the menu-bar page. Service
 * callbacks are optional and tested before use.
 */
#include "Onboarding/OnboardingFlow.hpp"

#include "Onboarding/PermissionSource.hpp"
#include "Platform/Screens.hpp"
#include "QtText.hpp"
#include "TavrixKit/Alerts/AlertKind.hpp"
#include "TavrixKit/Settings/SettingsStore.hpp"

#include <QPointer>

namespace tavrix::app {

OnboardingFlow::OnboardingFlow(const OnboardingServices& services, QObject* parent)
    : QObject(parent), services_(services) {
    // The switch starts from the login item's state, read off the main thread (it is a file).
    if (services_.loginItemEnabled && services_.background && services_.post) {
        // The callbacks are copied because the job may outlive this object. The QPointer is tested
        // only in the posted job, back on the thread the flow lives on.
        auto read = services_.loginItemEnabled;
        auto post = services_.post;
        QPointer<OnboardingFlow> self(this);
        services_.background([read, post, self] {
            const bool on = read();
            post([self, on] {
                // A click made while the read was under way wins over its result. The plain setter
                // is used so that this does not count as a click.
                if (self && !self->touchedLogin_) self->setOpenAtLogin(on);
            });
        });
    }
    if (PermissionSource* p = services_.permissions) {
        // One missing permission is enough for the page. The flag is kept, so a grant made during
        // the flow does not take the page out of the list under the user.
        showsPermissions_ = p->soundStatus() != PermissionSource::Status::granted ||
                            p->bluetoothStatus() != PermissionSource::Status::granted;
    }
}

bool OnboardingFlow::anyNotch(const std::vector<ScreenInfo>& screens) {
    for (const auto& screen : screens)
        if (screen.topInset > 0) return true;
    return false;
}

bool OnboardingFlow::hasNotch() const {
    return services_.hasNotch && services_.hasNotch();
}

std::vector<OnboardingStep> OnboardingFlow::visible() const {
    return OnboardingSteps::visible(hasNotch(), showsPermissions_);
}

void OnboardingFlow::next() {
    if (step_ == OnboardingStep::done) {
        // Return pressed twice on the last page still finishes once.
        if (finished_) return;
        finished_ = true;
        if (services_.finish) services_.finish();
        return;
    }
    // These two run before the step changes, since they depend on the step being left. Leaving the
    // menu-bar page does both.
    if (step_ == OnboardingStep::menuBarSetup) applyOpenAtLogin();
    if (step_ == OnboardingStep::notchSetup || step_ == OnboardingStep::menuBarSetup) layOutNotch();
    // With no following step the flow stays where it is and sends no signal.
    if (auto to = OnboardingSteps::following(visible(), step_)) {
        step_ = *to;
        emit stepChanged();
    }
}

void OnboardingFlow::back() {
    if (!canGoBack()) return;
    step_ = OnboardingSteps::previous(visible(), step_);
    emit stepChanged();
}

// A jump takes any known step number without looking at visible(), and does none of the work
// next() does on leaving a step.
void OnboardingFlow::goTo(int raw) {
    if (auto step = OnboardingSteps::fromRawValue(raw)) {
        step_ = *step;
        emit stepChanged();
    }
}

void OnboardingFlow::applyOpenAtLogin() {
    if (!services_.setLoginItem) return;
    // A login item that cannot be written is dropped: the flow moves on either way.
    auto write = services_.setLoginItem;
    // Copied so that the job on the other thread does not read a member of this object.
    const bool on = openAtLogin_;
    if (services_.background)
        services_.background([write, on] { write(on); });
    else
        write(on);
}

void OnboardingFlow::layOutNotch() {
    if (services_.notchStarted && services_.notchStarted() && services_.layoutNotch) services_.layoutNotch();
}

std::string OnboardingFlow::summary(bool hasNotch, const SettingsStore& settings) {
    std::vector<std::string> parts;
    if (hasNotch) {
        auto enabled = settings.readBool("notchEnabled", true);
        // Only a stored false counts as off; a missing value or one of another type reads as on.
        parts.push_back(enabled.found == SettingsStore::Found::match && !enabled.value ? "Notch off" : "Notch on");
    }
    parts.push_back(settings.text("menuBarStyle", "detailed") == "compact" ? "Compact menu bar" : "Detailed menu bar");
    const std::set<AlertKind> kinds = enabledAlertKinds(settings);
    std::set<AlertKind> important;
    for (AlertKind kind : allAlertKinds)
        if (isImportant(kind)) important.insert(kind);
    if (kinds.empty())
        parts.push_back("No alerts");
    else if (kinds.size() == allAlertKinds.size())
        parts.push_back("All alerts");
    else if (kinds == important)
        parts.push_back("Important alerts");
    else
        parts.push_back("Your alerts");

    std::string line;
    for (const auto& part : parts) {
        // The separator goes only between parts: "Notch on  ·  Compact menu bar  ·  No alerts", or
        // the last two alone without a notch.
        if (!line.empty()) line += "  ·  ";
        line += part;
    }
    return line;
}

QVariantList OnboardingFlow::visibleSteps() const {
    QVariantList list;
    for (OnboardingStep step : visible())
        list.append(OnboardingSteps::rawValue(step));
    return list;
}

QString OnboardingFlow::header() const {
    return qt(OnboardingSteps::header(step_));
}

QString OnboardingFlow::primaryTitle() const {
    return qt(OnboardingSteps::primaryTitle(step_));
}

int OnboardingFlow::firstSetupStep() const {
    // Given as the raw number that goTo() takes.
    return OnboardingSteps::rawValue(OnboardingSteps::firstSetupStep(hasNotch()));
}

QString OnboardingFlow::progressLabel() const {
    return qt(OnboardingSteps::progressLabel(visible(), step_));
}

void OnboardingFlow::userSetOpenAtLogin(bool on) {
    // Set even when the value stays the same: a click that confirms the current state must also
    // hold against the late read.
    touchedLogin_ = true;
    setOpenAtLogin(on);
}

// Changes only the value in memory; applyOpenAtLogin() writes the login item.
void OnboardingFlow::setOpenAtLogin(bool on) {
    if (on == openAtLogin_) return;
    openAtLogin_ = on;
    emit openAtLoginChanged();
}

QString OnboardingFlow::menuBarStyle() const {
    return services_.settings ? qt(services_.settings->text("menuBarStyle", "detailed")) : QStringLiteral("detailed");
}

void OnboardingFlow::setMenuBarStyle(const QString& style) {
    if (!services_.settings) return;
    services_.settings->set("menuBarStyle", style.toStdString());
    // Comes after the write because menuBarStyle() reads the store.
    emit menuBarStyleChanged();
    // The notch's width follows the menu bar's look.
    layOutNotch();
}

QString OnboardingFlow::summary() const {
    return services_.settings ? qt(summary(hasNotch(), *services_.settings)) : QString();
}

} // namespace tavrix::app
