/*
 * Moves the notch between rest, alert banner and open panel in answer to pointer moves, alerts and
 * timers. layout() turns the screen's geometry and the settings into the panel's frame and the
 * model's values, and set() makes each mode change and pairs the services' appear and disappear
 * calls. Waits are one-shot scheduler jobs whose ids sit in Task fields; several decisions depend
 * on whether such a field is filled. start() has to come first, because layout() places no panel
 * without services.
 */
#include "Notch/NotchController.hpp"

#include "Notch/NotchHost.hpp"
#include "Notch/NotchPrefs.hpp"
#include "Notch/NotchScreen.hpp"
#include "TavrixKit/Settings/SettingsStore.hpp"

namespace tavrix::app {

NotchController::NotchController(Screens& screens, NotchHost& host, Scheduler& scheduler, SettingsStore& settings,
                                 QObject* parent)
    : QObject(parent), screens_(screens), host_(host), scheduler_(scheduler), settings_(settings) {}

// The flag drops first, so a callback still held elsewhere does nothing instead of using a
// destroyed object. The scheduler and the host are used here by reference, so both must outlive
// the controller.
NotchController::~NotchController() {
    *alive_ = false;
    for (Task* task : {&introTask_, &watchTask_, &hoverTask_, &closeTask_, &alertTask_})
        cancel(*task);
    host_.stopWatchingPointer();
}

void NotchController::start(NotchServices services, std::function<void(const std::string&)> openMain,
                            std::function<void()> openSettings) {
    NotchPrefs::removeRepeat(settings_);
    services_ = std::move(services);
    openMain_ = std::move(openMain);
    openSettings_ = std::move(openSettings);
    // A later start() replaces the callbacks but must not connect again, or each screen change
    // would run layout() twice.
    if (!observingScreens_) {
        observingScreens_ = true;
        connect(&screens_, &Screens::changed, this, &NotchController::layout);
    }
    layout();
}

void NotchController::hide() {
    if (host_.hasPanel()) host_.removePanel();
    panelFrame_.reset();
    if (services_ && services_->setNowPlayingWanted) services_->setNowPlayingWanted(false);
    host_.stopWatchingPointer();
}

void NotchController::layout() {
    const auto screen = notchScreen(screens_.screens());
    if (!services_ || !NotchPrefs::enabled(settings_) || !screen) {
        hide();
        return;
    }
    const double top = screen->topInset;
    // The notch is what the strips on either side leave: a frame 1500 wide with strips of 650 and
    // 640 gives 210. Both widths are dereferenced unchecked, so notchScreen() must return only
    // screens that have them.
    const double width = screen->frame.width() - *screen->auxiliaryTopLeftWidth - *screen->auxiliaryTopRightWidth;
    screenFrame_ = screen->frame;
    notchRect_ = QRectF(screen->frame.left() + *screen->auxiliaryTopLeftWidth, screen->frame.top(), width, top);
    model_.setNotchSize(QSizeF(width, top));

    const bool values = NotchPrefs::showsValues(settings_);
    model_.setShowsValues(values);
    if (services_->setNowPlayingWanted) services_->setNowPlayingWanted(values);
    model_.setGauges(NotchPrefs::gauges(settings_));
    model_.setWing(NotchPrefs::wing(settings_));
    model_.setMoreFigures(static_cast<int>(NotchStat::allCases.size() - NotchPrefs::home(settings_).size()));

    // 274 is what the full-height open shape adds below the notch and 20 is spare; likewise 660
    // leaves 20 on each side of the 620-wide shape. A top inset of 32 gives a height of 326.
    const double height = top + 274 + 20;
    const QRectF frame(notchRect_.center().x() - 330, screen->frame.top(), 660, height);
    if (!host_.hasPanel()) host_.makePanel();
    host_.placePanel(frame);
    panelFrame_ = frame;
    updateMouse();

    // Watching starts afresh on each layout, so turning both settings off ends it.
    host_.stopWatchingPointer();
    if (NotchPrefs::peek(settings_) || NotchPrefs::alerts(settings_)) {
        std::weak_ptr<bool> alive = alive_;
        host_.watchPointer([this, alive] {
            if (auto a = alive.lock(); a && *a) pointerMoved();
        });
    }
}

// Centring suits the alert and open shapes; at rest, unequal wings shift the shape sideways, which
// restArea() accounts for.
QRectF NotchController::shapeRect() const {
    const QSizeF size = model_.shapeSize();
    return QRectF(notchRect_.center().x() - size.width() / 2, notchRect_.top(), size.width(), size.height());
}

QRectF NotchController::restArea() const {
    const double left = model_.leftWing();
    return QRectF(notchRect_.left() - left, notchRect_.top(), notchRect_.width() + left + model_.rightWing(),
                  notchRect_.height());
}

bool NotchController::pointerIn(const QRectF& rect) const {
    return rect.contains(host_.pointer());
}

NotchController::Task NotchController::later(double seconds, std::function<void(NotchController&)> job) {
    std::weak_ptr<bool> alive = alive_;
    return scheduler_.after(Seconds(seconds), [this, alive, job = std::move(job)] {
        if (auto a = alive.lock(); a && *a) job(*this);
    });
}

// The reset matters as much as the cancel: a filled hoverTask_ or closeTask_ blocks a new wait,
// and a filled introTask_ blocks closing.
void NotchController::cancel(Task& task) {
    if (task) scheduler_.cancel(*task);
    task.reset();
}

void NotchController::set(NotchModel::Mode mode) {
    const NotchModel::Mode old = model_.mode();
    if (mode == old) return;
    const bool opening = mode.kind == NotchModel::Mode::open;
    const bool wasOpen = old.kind == NotchModel::Mode::open;
    if (opening) {
        // Set before the mode, so the first shape computed for the open panel already has the
        // right height.
        model_.setNoDevices(!services_ || !services_->noDevices || services_->noDevices());
        model_.setMoreFigures(static_cast<int>(NotchStat::allCases.size() - NotchPrefs::home(settings_).size()));
        if (!wasOpen && model_.page() != 0) model_.setPage(0);
    }
    model_.setMode(mode);
    // showIntro() sets its hint before opening, which works because nothing is cleared on the way
    // to open.
    if (!opening) {
        model_.setDetail(std::nullopt);
        model_.setHint(std::nullopt);
    }
    // The calls hang on crossing into or out of open: rest to alert makes none, while open to
    // alert makes the disappear calls and ends the watch.
    if (opening && !wasOpen) {
        startWatch();
        if (services_) {
            if (services_->viewAppeared) services_->viewAppeared();
            if (services_->soundPageAppeared) services_->soundPageAppeared();
            if (services_->refreshBluetooth) services_->refreshBluetooth();
        }
    }
    if (wasOpen && !opening) {
        cancel(watchTask_);
        if (services_) {
            if (services_->viewDisappeared) services_->viewDisappeared();
            if (services_->soundPageGone) services_->soundPageGone();
        }
    }
    updateMouse();
}

// Polls while the panel is open, since the pointer may be unwatched (peek and alerts both off) and
// a pop-up can close without a pointer move. Each job arms the next until shouldClose() agrees.
void NotchController::startWatch() {
    cancel(watchTask_);
    watchTask_ = later(watchInterval, [](NotchController& self) {
        self.watchTask_.reset();
        if (self.shouldClose()) {
            self.set(NotchModel::Mode::makeRest());
            return;
        }
        self.startWatch();
    });
}

// The panel's frame is larger than the shape, so outside rest it takes the mouse only within the
// shape; at rest it ignores the mouse altogether.
void NotchController::updateMouse() {
    if (!host_.hasPanel()) return;
    bool ignore = true;
    if (model_.mode().kind != NotchModel::Mode::rest) ignore = !pointerIn(shapeRect());
    if (host_.ignoresMouse() != ignore) host_.setIgnoresMouse(ignore);
}

bool NotchController::shouldClose() const {
    if (model_.mode().kind != NotchModel::Mode::open) return false;
    if (introTask_) return false;
    if (pointerIn(shapeRect().adjusted(-8, -8, 8, 8))) return false;
    return !host_.popupOpen();
}

void NotchController::pointerMoved() {
    updateMouse();
    const auto kind = model_.mode().kind;
    if (kind != NotchModel::Mode::rest) {
        if ((kind == NotchModel::Mode::alert && alertTask_) || introTask_) return;
        if (pointerIn(shapeRect().adjusted(-8, -8, 8, 8))) {
            cancel(closeTask_);
        } else if (!closeTask_) {
            // Further moves outside do not restart this wait, and coming back within 8 points
            // cancels it. shouldClose() decides again at the end, as a pop-up may have opened
            // meanwhile.
            closeTask_ = later(closeDelay, [](NotchController& self) {
                self.closeTask_.reset();
                if (self.shouldClose()) self.set(NotchModel::Mode::makeRest());
            });
        }
        return;
    }
    if (NotchPrefs::peek(settings_) && pointerIn(restArea())) {
        // The wait counts from the first move seen inside, so moving about there does not delay
        // opening; a move seen outside before 0.22 s is up cancels it.
        if (!hoverTask_) {
            hoverTask_ = later(hoverDelay, [](NotchController& self) {
                self.hoverTask_.reset();
                // Only from rest: an alert offered meanwhile keeps its banner.
                if (self.model_.mode().kind == NotchModel::Mode::rest && self.pointerIn(self.restArea())) {
                    self.set(NotchModel::Mode::makeOpen());
                }
            });
        }
        return;
    }
    cancel(hoverTask_);
}

bool NotchController::show(const SystemAlert& alert) {
    if (!host_.hasPanel()) return false;
    if (!NotchPrefs::alerts(settings_)) return false;
    set(NotchModel::Mode::makeAlert(alert));
    // A new alert gets its own full 8 s; the earlier banner's timer would cut it short.
    cancel(alertTask_);
    alertTask_ = later(bannerSeconds, [](NotchController& self) {
        if (!self.model_.mode().isAlert()) return;
        self.alertTask_.reset();
        if (!self.pointerIn(self.shapeRect())) self.set(NotchModel::Mode::makeRest());
    });
    return true;
}

void NotchController::showIntro() {
    if (!host_.hasPanel()) return;
    if (model_.mode().kind != NotchModel::Mode::rest) return;
    model_.setPage(0);
    model_.setHint(std::string(hintText));
    set(NotchModel::Mode::makeOpen());
    cancel(introTask_);
    // While this is pending shouldClose() says no, so the hint stays up even with the pointer
    // elsewhere. Clearing the field lets the usual closing apply again when the pointer is over
    // the panel.
    introTask_ = later(hintSeconds, [](NotchController& self) {
        self.introTask_.reset();
        self.model_.setHint(std::nullopt);
        // Only while still open: a banner shown meanwhile stays.
        if (self.model_.mode().kind == NotchModel::Mode::open &&
            !self.pointerIn(self.shapeRect().adjusted(-8, -8, 8, 8))) {
            self.set(NotchModel::Mode::makeRest());
        }
    });
}

// set() asks for this at each opening, so changes in other modes can be ignored.
void NotchController::bluetoothChanged() {
    if (model_.mode().kind != NotchModel::Mode::open) return;
    model_.setNoDevices(!services_ || !services_->noDevices || services_->noDevices());
}

void NotchController::returnToRest() {
    cancel(alertTask_);
    set(NotchModel::Mode::makeRest());
}

// The panel closes first, so its disappear callbacks run before the main window is asked for.
void NotchController::openSection(const QString& section) {
    returnToRest();
    if (openMain_) openMain_(section.toStdString());
}

void NotchController::quit(const QString& bundlePath) {
    if (services_ && services_->quit) services_->quit(bundlePath.toStdString());
    returnToRest();
}

void NotchController::close() {
    returnToRest();
}

// Leaves the mode alone, unlike quit(), so an open panel stays open.
void NotchController::quitApp(const QString& appId) {
    if (services_ && services_->quitWithToast) services_->quitWithToast(appId.toStdString());
}

void NotchController::openNotchSettings() {
    returnToRest();
    if (openSettings_) openSettings_();
}

} // namespace tavrix::app
