/*
 * Feeds snapshots, Bluetooth readings, network changes, crash reports and microphone users to the
 * alert rules and carries what they return to the user. Each alert goes through present(), which
 * saves the rules' memory, applies quiet hours and then picks the notch or a desktop notification.
 * Blocking reads go through services_.background, and every answer comes back through poster(), so
 * members are changed by posted jobs and not by the callbacks themselves. deliver() records each
 * sent notification by id, which lets handle() match a later click to its page and app.
 */
#include "AlertCenter.hpp"

#include "QtText.hpp"
#include "TavrixKit/Settings/SettingsStore.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace tavrix::app {

namespace {

// With 30 seconds asked for, a gap of 29.9 fails, 30 passes and -5 passes. Without the negative
// case, a clock set back an hour would hold up the next crash scan for an hour and 30 seconds.
bool atLeast(WallTime from, WallTime to, double seconds) {
    double gap = std::chrono::duration<double>(to - from).count();
    return gap < 0 || gap >= seconds; // a clock set back counts as time passed
}

/// Seconds since boot, suspend included; absent when the clock cannot be read.
std::optional<double> bootUptime() {
    timespec now{};
    // A reading below one second counts as unreadable, so a returned uptime is at least 1.
    if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0 || now.tv_sec < 1) return std::nullopt;
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace

// The initialisers read services_, which works because it is declared before rules_ and
// lastCrashScan_. The clock and the settings must not be null; the notification and path services
// may be. Starting lastCrashScan_ at the current time puts the first crash scan 30 seconds after
// construction.
AlertCenter::AlertCenter(AlertCenterServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)),
      rules_(enabledAlertKinds(*services_.settings), services_.settings, services_.installedMemory),
      lastCrashScan_(services_.clock->now()) {
    if (!services_.uptime) services_.uptime = bootUptime;
    // Restores what save() wrote, so the rules' memory outlasts a restart. It has to happen before
    // the first evaluation.
    rules_.memory = AlertRules::Memory::load(*services_.settings);
    rules_.prune(now());
    if (services_.notifications) {
        auto post = poster();
        services_.notifications->setActionHandler([this, post](std::uint32_t id, std::string action) {
            post([this, id, action = std::move(action)] { handle(id, action); });
        });
    }
    if (services_.path) {
        auto post = poster();
        services_.path->start([this, post](const platform::NetworkPathState& state) {
            // Only the flag is carried into the job, because the referenced state need not outlive
            // this callback.
            bool online = state.satisfied;
            post([this, online] { connectionChanged(online); });
        });
    }
}

AlertCenter::~AlertCenter() {
    // Jobs still waiting in the queue find their weak pointer expired and do nothing. The
    // destructor must run on the thread that runs the posted jobs, since the check does not hold
    // the object alive during a job.
    alive_.reset();
}

// The returned function owns a copy of post and a weak pointer, so a service may keep it longer
// than this object lives. The test sits inside the posted job because the object can go away
// between posting and running.
std::function<void(std::function<void()>)> AlertCenter::poster() const {
    return [post = services_.post, alive = std::weak_ptr<bool>(alive_)](std::function<void()> job) {
        post([alive, job = std::move(job)] {
            if (alive.lock()) job();
        });
    };
}

std::set<AlertKind> AlertCenter::enabledKinds() const {
    return enabledAlertKinds(*services_.settings);
}

void AlertCenter::settingsChanged() {
    // The rules work on their own copy of the set, so a switch changed in the settings reaches
    // them only through this call.
    rules_.enabled = enabledKinds();
}

Section AlertCenter::section(AlertKind kind) {
    switch (kind) {
    case AlertKind::appCPU:
        return Section::cpu;
    case AlertKind::memoryGrowing:
        return Section::memory;
    case AlertKind::diskWrites:
        return Section::disk;
    case AlertKind::memoryPressure:
        return Section::memory;
    case AlertKind::diskFull:
        return Section::disk;
    case AlertKind::hotMac:
        return Section::cpu;
    case AlertKind::bluetoothBattery:
        return Section::bluetooth;
    case AlertKind::microphone:
        return Section::sound;
    case AlertKind::heavyOnBattery:
        return Section::power;
    case AlertKind::gpuBusy:
        return Section::gpu;
    case AlertKind::appCrashed:
        return Section::overview;
    case AlertKind::throttling:
        return Section::cpu;
    case AlertKind::restart:
        return Section::memory;
    case AlertKind::macBattery:
        return Section::power;
    case AlertKind::charged:
        return Section::power;
    case AlertKind::offline:
        return Section::network;
    }
    return Section::overview;
}

// Authorisation

void AlertCenter::requestAuthorization() {
    if (!services_.notifications) {
        setAuthorization(Authorization::denied);
        return;
    }
    auto post = poster();
    services_.notifications->checkServer([this, post](std::optional<std::string> error) {
        post([this, error = std::move(error)] {
            // The error is stored first, so a slot on authorizationChanged already finds it.
            if (error) setLastError(*error);
            setAuthorization(error ? Authorization::denied : Authorization::authorized);
        });
    });
}

void AlertCenter::refreshAuthorization() {
    refreshAuthorization(nullptr);
}

// Without a notification service, done runs inside this call; otherwise it runs later from the
// posted job. Either way the authorization is set before it, and it does not run if the object is
// gone by then. Unlike requestAuthorization(), this leaves lastError_ alone.
void AlertCenter::refreshAuthorization(std::function<void()> done) {
    if (!services_.notifications) {
        setAuthorization(Authorization::denied);
        if (done) done();
        return;
    }
    auto post = poster();
    services_.notifications->checkServer([this, post, done = std::move(done)](std::optional<std::string> error) {
        bool answered = !error;
        post([this, answered, done] {
            setAuthorization(answered ? Authorization::authorized : Authorization::denied);
            if (done) done();
        });
    });
}

// Triggers

void AlertCenter::presentAll(const std::vector<SystemAlert>& alerts) {
    for (const auto& alert : alerts)
        present(alert);
}

void AlertCenter::check(const LiveSnapshot& snapshot) {
    const auto activeBefore = rules_.memory.active;
    AlertRules::Context context;
    context.thermalState = thermal_;
    if (services_.uptime) context.uptime = services_.uptime();
    presentAll(rules_.evaluate(snapshot, context, now()));
    // connectionChanged() asks the rule once per change; while offline it is asked again with each
    // snapshot, so it also sees later times.
    if (!online_) presentAll(rules_.evaluateOnline(false, now()));

    if (rules_.enabled.contains(AlertKind::appCrashed) && services_.crashes && services_.background &&
        !scanningCrashes_ && atLeast(lastCrashScan_, now(), crashScanEvery)) {
        // Time and flag are set before the job starts, so a scan that takes longer than 30 seconds
        // is not joined by a second one. The job gets copies of the function and the time, and
        // touches members only once it is back in the posted part.
        lastCrashScan_ = now();
        scanningCrashes_ = true;
        auto post = poster();
        services_.background([crashes = services_.crashes, at = lastCrashScan_, post, this] {
            auto reports = crashes(at);
            post([this, reports = std::move(reports)] {
                scanningCrashes_ = false;
                presentAll(rules_.evaluateCrashes(reports, now()));
            });
        });
    }

    // An unset last check passes at once, so the first reading does not wait. With snapshots every
    // 4 seconds the next ones come at 12 and 24, the first snapshots at least 10 seconds after the
    // previous check.
    if (rules_.enabled.contains(AlertKind::microphone) && services_.microphoneApps && services_.background &&
        !readingMicrophone_ && (!lastMicrophoneCheck_ || atLeast(*lastMicrophoneCheck_, now(), microphoneCheckEvery))) {
        readingMicrophone_ = true;
        lastMicrophoneCheck_ = now();
        auto post = poster();
        services_.background([list = services_.microphoneApps, post, this] {
            auto names = list();
            post([this, names = std::move(names)] {
                readingMicrophone_ = false;
                presentAll(rules_.evaluateMicrophoneApps(names, now()));
            });
        });
    }

    // present() saves for each alert; this covers a change in the active set that raised none.
    if (rules_.memory.active != activeBefore) save();
}

void AlertCenter::check(const BluetoothSnapshot& bluetooth) {
    presentAll(rules_.evaluate(bluetooth, now()));
}

void AlertCenter::connectionChanged(bool online) {
    online_ = online;
    presentAll(rules_.evaluateOnline(online, now()));
}

// Presenting

void AlertCenter::save() {
    rules_.memory.save(*services_.settings);
}

void AlertCenter::present(const SystemAlert& alert) {
    // Saved before the filters, so an alert swallowed by quiet hours is still remembered by the
    // rules. Such an alert is dropped, not kept for later.
    save();
    if (services_.settings->boolean("quietHours", false) && QuietHours::contains(now(), services_.calendar)) return;
    if (services_.notchShow && services_.notchShow(alert)) return;
    deliver(alert);
}

void AlertCenter::deliver(const SystemAlert& alert) {
    if (!services_.notifications) return;
    platform::Notifications::Message message{alert.title, alert.body, alert.bundlePath.has_value()};
    Sent sent{std::string(section(alert.kind).rawValue()), alert.bundlePath.value_or("")};
    auto post = poster();
    services_.notifications->notify(message, [this, post, sent](platform::Notifications::Sent answer) {
        post([this, sent, answer = std::move(answer)] {
            if (!answer.id) {
                setLastError(answer.error);
                return;
            }
            // An id that comes back a second time only replaces its record. Listing it twice would
            // let the older entry erase the newer record. The 257th distinct id pushes out the
            // first, and a click on that one then does nothing.
            if (!sent_.contains(*answer.id)) sentOrder_.push_back(*answer.id);
            sent_[*answer.id] = sent;
            while (sentOrder_.size() > rememberedNotifications) {
                sent_.erase(sentOrder_.front());
                sentOrder_.erase(sentOrder_.begin());
            }
        });
    });
}

void AlertCenter::handle(std::uint32_t id, const std::string& action) {
    auto it = sent_.find(id);
    if (it == sent_.end()) return; // not one of ours
    // A copy, so the record stays valid whatever the quit hook or a slot does to sent_.
    const Sent sent = it->second;
    if (action == "quit") {
        if (!sent.bundlePath.empty()) quitApp(sent.bundlePath);
    } else if (action == "default") {
        setPendingSection(Section::fromRawValue(sent.section).value_or(Section::overview));
    }
}

// Goes round present(), so quiet hours do not hide the test and nothing is saved. The notch is
// tried before the authorization is looked at, as it does not need the notification server.
QString AlertCenter::sendTest() {
    SystemAlert alert;
    alert.kind = AlertKind::appCPU;
    alert.key = "test";
    alert.title = "Alerts are on";
    alert.body = "This is how Tavrix tells you when something needs attention.";
    if (services_.notchShow && services_.notchShow(alert)) return QStringLiteral("Shown in the notch");
    if (authorization_ != Authorization::authorized) return QStringLiteral("Notifications are off for Tavrix");
    deliver(alert);
    return QStringLiteral("Sent. If you don't see it, check Do Not Disturb.");
}

// Observed state

void AlertCenter::setAuthorization(Authorization value) {
    if (value == authorization_) return;
    authorization_ = value;
    emit authorizationChanged();
}

void AlertCenter::setLastError(std::string error) {
    // A failure that repeats with the same text is logged and signalled once.
    if (lastError_ == error) return;
    std::fprintf(stderr, "Tavrix: notifications: %s\n", error.c_str());
    lastError_ = std::move(error);
    emit lastErrorChanged();
}

void AlertCenter::setPendingSection(std::optional<Section> section) {
    auto same = [](const std::optional<Section>& a, const std::optional<Section>& b) {
        if (!a || !b) return !a && !b;
        return static_cast<Section::Kind>(*a) == static_cast<Section::Kind>(*b);
    };
    // Two clicks leading to the same page signal once, unless clearPendingSection() ran in
    // between.
    if (same(section, pendingSection_)) return;
    pendingSection_ = section;
    emit pendingSectionChanged();
}

void AlertCenter::clearPendingSection() {
    setPendingSection(std::nullopt);
}

QString AlertCenter::pendingSectionText() const {
    return pendingSection_ ? qt(pendingSection_->rawValue()) : QString();
}

QString AlertCenter::lastErrorText() const {
    return shownError(lastError_);
}

QString AlertCenter::shownError(const std::optional<std::string>& error) {
    // The server's texts name buses, interfaces and service files: words for the log, not for the user.
    if (!error) return {};
    return QStringLiteral("Notifications are off for Tavrix");
}

} // namespace tavrix::app
