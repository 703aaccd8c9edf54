#pragma once

#include "Onboarding/OnboardingServices.hpp"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavrix::app {

/// The sound page's demonstration: three sample apps with their own volume, mute and output, over the
/// machine's real output devices. Every change stays here: no device, stream or setting is touched. Main
/// thread only; the device list is read in the background.
class SoundDemoModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the onboarding context")

    Q_PROPERTY(QVariantList rows READ rowList NOTIFY changed)
    /// The menu's devices: {uid, name} each.
    Q_PROPERTY(QVariantList outputs READ outputList NOTIFY changed)
    /// The line under the demonstration.
    Q_PROPERTY(QString note READ note CONSTANT)

public:
    struct DemoApp {
        std::string name;
        std::string icon; ///< the icon theme's generic name for the kind of app
        double volume = 0;
        bool muted = false;
        std::optional<std::string> outputUID;
        bool operator==(const DemoApp&) const = default;
    };

    /// The three sample apps as they first show.
    static std::vector<DemoApp> initialApps();
    /// "Muted", or the volume in whole percent.
    static std::string valueText(const DemoApp& app);
    /// The line under the demonstration: where the sound of other apps must still be allowed, it says the
    /// end of setup asks for it; otherwise (no permission to ask, as on Linux) where the same controls are.
    static std::string note(bool soundPermissionPending);
    /// The device chosen for the app among `outputs`; none when it names no device of the list.
    static const AudioOutput* chosen(const DemoApp& app, const std::vector<AudioOutput>& outputs);

    explicit SoundDemoModel(const OnboardingServices& services, QObject* parent = nullptr);
    ~SoundDemoModel() override;

    /// Reads the devices (again) in the background; the apps keep their state.
    Q_INVOKABLE void refreshDevices();
    /// Shows a device list already read.
    void setDevices(std::vector<AudioOutput> outputs, std::optional<std::string> defaultUID);

    Q_INVOKABLE void toggleMute(int row);
    /// The slider moved: sets the volume and unmutes.
    Q_INVOKABLE void setVolume(int row, double volume);
    /// Chooses a device by its identifier; an empty one means "Same as the computer".
    Q_INVOKABLE void chooseOutput(int row, const QString& uid);

    const std::vector<DemoApp>& apps() const { return apps_; }
    QVariantList rowList() const;
    QVariantList outputList() const;
    QString note() const;

signals:
    void changed();

private:
    OnboardingServices services_;
    std::vector<DemoApp> apps_ = initialApps();
    std::vector<AudioOutput> outputs_;
    std::optional<std::string> defaultUID_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace tavrix::app
