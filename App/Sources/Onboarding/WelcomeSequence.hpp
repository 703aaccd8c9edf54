#pragma once

#include "Notch/NotchModel.hpp"
#include "Onboarding/OnboardingServices.hpp"

#include <QObject>
#include <QSizeF>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

namespace tavrix::app {

class NotchSettings;

/// The welcome page's demonstration on a notch screen: wait for live figures (at most 30 × 0.1 s), rest
/// 1.4 s, open the notch copy, and 0.7 s later show the text; all at once under reduced motion. While shown
/// the page counts as an open view of the monitor, and it starts the preview loop when none runs. It owns the
/// copy's notch model (sized like the screen's notch, figures shown) and the notch settings it draws with.
class WelcomeSequence : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the onboarding context")

    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(bool shown READ isShown NOTIFY changed)
    Q_PROPERTY(tavrix::app::NotchModel* notch READ notch CONSTANT)
    Q_PROPERTY(QObject* notchSettings READ notchSettings CONSTANT)
    /// The text's entrance: a spring of 0.6 s without bounce ({duration (ms), curve}).
    Q_PROPERTY(QVariantMap textCurve READ textCurve CONSTANT)

public:
    static constexpr int snapshotWaits = 30;
    static constexpr double snapshotWait = 0.1;
    static constexpr double rest = 1.4;
    static constexpr double beforeText = 0.7;

    /// The notch of the welcome page's copy: the first screen with a top inset, when it reports both strips
    /// beside its notch, gives its size; otherwise 200 × 32.
    static QSizeF notchSize(const std::vector<ScreenInfo>& screens);

    explicit WelcomeSequence(const OnboardingServices& services, QObject* parent = nullptr);
    ~WelcomeSequence() override;

    /// The page came on screen (with or without reduced motion).
    Q_INVOKABLE void start(bool reduceMotion);
    /// The page went.
    Q_INVOKABLE void stop();

    bool isOpen() const { return open_; }
    bool isShown() const { return shown_; }
    NotchModel* notch() const { return notch_; }
    QObject* notchSettings() const;
    static QVariantMap textCurve();

signals:
    void changed();

private:
    void waitForSnapshot(int remaining);
    void after(double seconds, std::function<void()> job);

    OnboardingServices services_;
    NotchModel* notch_;
    NotchSettings* notchSettings_ = nullptr;
    bool open_ = false;
    bool shown_ = false;
    bool counted_ = false;
    std::optional<Scheduler::TimerId> timer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace tavrix::app
