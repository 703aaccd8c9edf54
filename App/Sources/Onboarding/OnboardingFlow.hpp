#pragma once

#include "Onboarding/OnboardingServices.hpp"
#include "Onboarding/OnboardingStep.hpp"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <string>
#include <vector>

namespace tavrix {
class SettingsStore;
}

namespace tavrix::app {

struct ScreenInfo;

/// The first-run flow: which pages show, where Back and the primary button lead, the open-at-login choice
/// of the menu-bar page, the summary of the last page and the finish. One per onboarding window content;
/// every new flow starts at the welcome page. Main thread only.
class OnboardingFlow : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the onboarding context")

    Q_PROPERTY(int step READ stepValue NOTIFY stepChanged)
    Q_PROPERTY(QVariantList visibleSteps READ visibleSteps NOTIFY stepChanged)
    Q_PROPERTY(QString header READ header NOTIFY stepChanged)
    Q_PROPERTY(QString primaryTitle READ primaryTitle NOTIFY stepChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY stepChanged)
    Q_PROPERTY(int firstSetupStep READ firstSetupStep NOTIFY stepChanged)
    Q_PROPERTY(QString progressLabel READ progressLabel NOTIFY stepChanged)
    Q_PROPERTY(bool hasNotch READ hasNotch NOTIFY stepChanged)
    Q_PROPERTY(bool showsPermissions READ showsPermissions CONSTANT)
    Q_PROPERTY(bool openAtLogin READ openAtLogin WRITE userSetOpenAtLogin NOTIFY openAtLoginChanged)
    Q_PROPERTY(QString menuBarStyle READ menuBarStyle WRITE setMenuBarStyle NOTIFY menuBarStyleChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY stepChanged)

public:
    explicit OnboardingFlow(const OnboardingServices& services, QObject* parent = nullptr);

    OnboardingStep step() const { return step_; }
    /// The pages shown now (the notch screen is asked afresh).
    std::vector<OnboardingStep> visible() const;

    /// The primary button.
    Q_INVOKABLE void next();
    /// Back to the page before.
    Q_INVOKABLE void back();
    /// Shows `raw` (a step's raw value); an unknown value is ignored.
    Q_INVOKABLE void goTo(int raw);
    /// Registers or removes the login item after the switch.
    void applyOpenAtLogin();

    /// The summary line: the notch part (only with a notch screen), the menu bar, the alerts.
    static std::string summary(bool hasNotch, const SettingsStore& settings);
    /// Whether any of the screens has a notch (a top inset above 0).
    static bool anyNotch(const std::vector<ScreenInfo>& screens);

    int stepValue() const { return OnboardingSteps::rawValue(step_); }
    QVariantList visibleSteps() const;
    QString header() const;
    QString primaryTitle() const;
    bool canGoBack() const { return OnboardingSteps::canGoBack(step_); }
    int firstSetupStep() const;
    QString progressLabel() const;
    bool hasNotch() const;
    bool showsPermissions() const { return showsPermissions_; }
    bool openAtLogin() const { return openAtLogin_; }
    void setOpenAtLogin(bool on);
    /// The switch moved: the login item's state read later no longer overrides it.
    void userSetOpenAtLogin(bool on);
    QString menuBarStyle() const;
    void setMenuBarStyle(const QString& style);
    QString summary() const;

signals:
    void stepChanged();
    void openAtLoginChanged();
    void menuBarStyleChanged();

private:
    void layOutNotch();

    OnboardingServices services_;
    OnboardingStep step_ = OnboardingStep::welcome;
    bool openAtLogin_ = false;
    bool showsPermissions_ = false;
    bool finished_ = false;
    bool touchedLogin_ = false;
};

} // namespace tavrix::app
