#pragma once

#include "Monitor.hpp"
#include "SoundControls/CompactSoundAppRows.hpp"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace tavrix::app {

class AppAudioRouter;

/// The sound controls' state: the computer's output, volume and mute from the snapshot, the slider's drag,
/// and one row per app from the sound router's published state. Off screen it follows nothing.
class CompactSoundModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(tavrix::app::Monitor* monitor READ monitor WRITE setMonitor NOTIFY inputsChanged)
    Q_PROPERTY(QObject* router READ routerObject WRITE setRouterObject NOTIFY inputsChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY inputsChanged)

    Q_PROPERTY(bool hasSound READ hasSound NOTIFY changed)
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    Q_PROPERTY(bool volumeEnabled READ volumeEnabled NOTIFY changed)
    /// The slider's value: the drag, else the volume, else 0.
    Q_PROPERTY(double sliderValue READ sliderValue NOTIFY changed)
    Q_PROPERTY(bool dragging READ dragging NOTIFY changed)
    Q_PROPERTY(QString figure READ figure NOTIFY changed)
    Q_PROPERTY(QString cardFigure READ cardFigure NOTIFY changed)
    Q_PROPERTY(QString rowFigure READ rowFigure NOTIFY changed)
    Q_PROPERTY(QString outputLabel READ outputLabel NOTIFY changed)
    Q_PROPERTY(QString outputName READ outputName NOTIFY changed)
    Q_PROPERTY(QString outputSymbol READ outputSymbol NOTIFY changed)
    /// [{id, name, current}]
    Q_PROPERTY(QVariantList outputs READ outputs NOTIFY changed)

    Q_PROPERTY(bool permissionGranted READ permissionGranted NOTIFY changed)
    /// A plain sentence while there is no sound server or it does not answer (the views then show it instead
    /// of their controls); empty otherwise.
    Q_PROPERTY(QString serverNote READ serverNote NOTIFY changed)
    /// [{id, name, app: {bundlePath, iconSymbol}, playing, muted, silent, sliderValue, controllable,
    ///   muteHelp, pickerSymbol, pickerHelp, pickerName, followsDefault, outputs: [{uid, name, chosen}]}]
    Q_PROPERTY(QVariantList apps READ apps NOTIFY changed)
    /// The same rows, keyed by app id, for a `Repeater` whose rows must outlive a refresh.
    Q_PROPERTY(tavrix::app::CompactSoundAppRows* appRows READ appRows CONSTANT)

public:
    explicit CompactSoundModel(QObject* parent = nullptr);

    Monitor* monitor() const { return monitor_; }
    void setMonitor(Monitor* monitor);
    QObject* routerObject() const;
    void setRouterObject(QObject* router);
    bool active() const { return active_; }
    void setActive(bool active);

    bool hasSound() const;
    bool muted() const;
    bool volumeEnabled() const;
    double sliderValue() const;
    bool dragging() const { return dragging_.has_value(); }
    QString figure() const;
    QString cardFigure() const;
    QString rowFigure() const;
    QString outputLabel() const;
    QString outputName() const;
    QString outputSymbol() const;
    QVariantList outputs() const;
    bool permissionGranted() const;
    QString serverNote() const;
    QVariantList apps() const { return apps_; }
    CompactSoundAppRows* appRows() { return &appRows_; }

    /// The master controls.
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void setVolume(double value);
    Q_INVOKABLE void endDrag();
    Q_INVOKABLE void chooseOutput(quint32 deviceId);
    Q_INVOKABLE void allow();
    /// One app's controls.
    Q_INVOKABLE void toggleAppMute(const QString& appId);
    Q_INVOKABLE void setAppVolume(double value, const QString& appId);
    /// An empty uid: the same output as the computer.
    Q_INVOKABLE void chooseAppOutput(const QString& uid, const QString& appId);

signals:
    void inputsChanged();
    void changed();

private:
    void refresh();
    void refreshApps();

    QPointer<Monitor> monitor_;
    QPointer<AppAudioRouter> router_;
    bool active_ = true;
    std::optional<double> dragging_;
    /// The sound figures the last `changed` showed; unset until the first, and again whenever the inputs change.
    /// A turn whose figures are the same says nothing, so the views' bindings sleep through it.
    std::optional<std::optional<SoundSnapshot>> shown_;
    QVariantList apps_;
    CompactSoundAppRows appRows_;
    /// The snapshot has had a sound state while this model looked: losing it means the server stopped answering.
    bool soundSeen_ = false;
};

} // namespace tavrix::app
