#pragma once

#include "Notch/NotchModel.hpp"
#include "Platform/Screens.hpp"
#include "TavrixKit/Support/Scheduler.hpp"

#include <QObject>
#include <QRectF>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tavrix {
class SettingsStore;
}

namespace tavrix::app {

class NotchHost;

/// What the notch reaches of the app model and the sound router while it has them.
struct NotchServices {
    /// The opened panel counts as a view of the app model while it is open.
    std::function<void()> viewAppeared;
    std::function<void()> viewDisappeared;
    std::function<void()> refreshBluetooth;
    /// No Bluetooth device is connected, or no Bluetooth state is known yet.
    std::function<bool()> noDevices;
    std::function<void(bool)> setNowPlayingWanted;
    /// A sound view came on screen (the router rescans at once) / went (`visible` false).
    std::function<void()> soundPageAppeared;
    std::function<void()> soundPageGone;
    /// Asks the app with this bundle path to quit.
    std::function<void(const std::string& bundlePath)> quit;
    /// Quits the app with this id and shows the toast when it was found.
    std::function<void(const std::string& appId)> quitWithToast;
};

/// Puts the notch on screen: finds the screen with a notch, keeps the panel over it, and moves the notch
/// between rest, alert banners and the opened panel under the pointer, alerts and the first-run hint.
/// Main thread only; every wait runs on the scheduler's continuous clock.
class NotchController : public QObject {
    Q_OBJECT
    Q_PROPERTY(tavrix::app::NotchModel* model READ modelObject CONSTANT)

public:
    /// The seconds of the waits.
    static constexpr double hoverDelay = 0.22;
    static constexpr double closeDelay = 0.25;
    static constexpr double watchInterval = 0.4;
    static constexpr double bannerSeconds = 8;
    static constexpr double hintSeconds = 5;
    static constexpr const char* hintText = "Rest your pointer here anytime";

    NotchController(Screens& screens, NotchHost& host, Scheduler& scheduler, SettingsStore& settings,
                    QObject* parent = nullptr);
    ~NotchController() override;

    /// Repairs a repeated side, takes the services and callbacks (replacing earlier ones), follows screen
    /// changes (once) and places the panel.
    void start(NotchServices services, std::function<void(const std::string& section)> openMain,
               std::function<void()> openSettings);
    /// Places, re-places or removes the panel after the screens and the settings.
    Q_INVOKABLE void layout();
    /// Offers an alert; true when the notch shows it as a banner.
    bool show(const SystemAlert& alert);
    /// Opens the resting notch with the first-run hint for 5 s.
    Q_INVOKABLE void showIntro();
    /// The Bluetooth state changed: the open panel re-decides whether it has devices to list.
    void bluetoothChanged();
    /// Runs for each movement of the pointer while it is watched.
    void pointerMoved();

    NotchModel& model() { return model_; }
    NotchModel* modelObject() { return &model_; }
    bool hasServices() const { return services_.has_value(); }
    /// The notch in global coordinates.
    QRectF notchRect() const { return notchRect_; }
    /// The panel's frame while placed.
    std::optional<QRectF> panelFrame() const { return panelFrame_; }

    // The actions of the notch's views.
    Q_INVOKABLE void openSection(const QString& section);
    Q_INVOKABLE void quit(const QString& bundlePath);
    Q_INVOKABLE void close();
    Q_INVOKABLE void quitApp(const QString& appId);
    Q_INVOKABLE void openNotchSettings();

    /// The shape in alert and open modes (centred on the notch, hanging from the screen's top).
    QRectF shapeRect() const;
    QRectF restArea() const;

private:
    void set(NotchModel::Mode mode);
    void updateMouse();
    bool shouldClose() const;
    void hide();
    void returnToRest();
    void startWatch();
    bool pointerIn(const QRectF& rect) const;

    using Task = std::optional<Scheduler::TimerId>;
    Task later(double seconds, std::function<void(NotchController&)> job);
    void cancel(Task& task);

    Screens& screens_;
    NotchHost& host_;
    Scheduler& scheduler_;
    SettingsStore& settings_;
    NotchModel model_;
    std::optional<NotchServices> services_;
    std::function<void(const std::string&)> openMain_;
    std::function<void()> openSettings_;
    bool observingScreens_ = false;
    QRectF notchRect_;
    QRectF screenFrame_;
    std::optional<QRectF> panelFrame_;
    Task introTask_;
    Task watchTask_;
    Task hoverTask_;
    Task closeTask_;
    Task alertTask_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace tavrix::app
