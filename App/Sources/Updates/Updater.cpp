/*
 * Puts an update framework's controller behind properties and signals, and serves as both of its
 * delegates. The constructor makes the controller only when the build has an update key and a
 * framework is supplied; the other methods cope without one. Change notices copy the framework's
 * facts into members, whose setters emit a signal only when the value differs. A found update goes
 * through willHandleShowingUpdate to found, which stores when its version was first seen, and
 * hasWaited reads that date back.
 */
#include "Updates/Updater.hpp"

#include "TavrixKit/Settings/SettingsStore.hpp"

#include <QJSEngine>
#include <QPointer>

namespace tavrix::app {

namespace {

// Guarded, so shared returns null once the installed updater has been destroyed.
QPointer<Updater> sharedUpdater;

std::string firstSeenKey(const std::string& version) {
    return "updateFirstSeen." + version;
}

QString qtText(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

Updater::Updater(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)),
      isConfigured_(services_.info.updateKey && !services_.info.updateKey->empty()) {
    if (!services_.clock) services_.clock = &SystemClock::shared();
    if (!isConfigured_ || !services_.framework) return;

    controller_ = services_.framework->makeStandardController(true, *this, *this);
    if (!controller_) return;
    UpdateFramework::Updater& updater = controller_->updater();
    // The notices do not report the value at registration, so the starting values are read here
    // first.
    canCheck_ = updater.canCheckForUpdates();
    lastCheck_ = updater.lastUpdateCheckDate();
    // A notice carries no value, so each callback reads the fact again from the controller. The
    // callbacks capture `this` and use `controller_`, so they must be cancelled before either goes
    // away.
    observations_.push_back(
        updater.observeCanCheckForUpdates([this] { setCanCheck(controller_->updater().canCheckForUpdates()); }));
    observations_.push_back(
        updater.observeLastUpdateCheckDate([this] { setLastCheck(controller_->updater().lastUpdateCheckDate()); }));
}

Updater::~Updater() {
    // The notices go before the controller they observe.
    observations_.clear();
    controller_.reset();
}

void Updater::setShared(Updater* updater) {
    sharedUpdater = updater;
}

Updater* Updater::shared() {
    return sharedUpdater.data();
}

Updater* Updater::create(QQmlEngine*, QJSEngine*) {
    if (!sharedUpdater) {
        // Without an installed updater the views see this build's inert one.
        sharedUpdater = new Updater(Services{AppInfo::build(), nullptr, nullptr, nullptr, {}});
        // The engine deletes this fallback, while an installed updater is marked as owned by C++
        // below and stays with its installer.
        QJSEngine::setObjectOwnership(sharedUpdater.data(), QJSEngine::JavaScriptOwnership);
        return sharedUpdater.data();
    }
    QJSEngine::setObjectOwnership(sharedUpdater.data(), QJSEngine::CppOwnership);
    return sharedUpdater.data();
}

std::string Updater::version() const {
    const AppInfo& info = services_.info;
    // A missing part shows as a dash: version 2.1 without a build number gives "2.1 (–)".
    return info.shortVersion.value_or("–") + " (" + info.buildNumber.value_or("–") + ")";
}

bool Updater::automaticChecks() const {
    return controller_ && controller_->updater().automaticallyChecksForUpdates();
}

void Updater::setAutomaticChecks(bool on) {
    if (controller_) controller_->updater().setAutomaticallyChecksForUpdates(on);
}

void Updater::checkForUpdates() {
    // Runs even when there is no controller, in which case activation is all that happens.
    if (services_.activate) services_.activate();
    if (controller_) controller_->checkForUpdates();
}

bool Updater::shouldHandleShowingScheduledUpdate(const UpdateFramework::Item& item, bool immediateFocus) {
    if (immediateFocus) return true;
    // Without immediate focus, the framework shows the update only after the version has waited
    // long enough. A version with no stored date has not waited, so the answer is false.
    return hasWaited(item.displayVersion);
}

void Updater::willHandleShowingUpdate(bool, const UpdateFramework::Item& item) {
    // The version is recorded whether the framework shows the update itself or leaves it to the
    // app.
    found(item.displayVersion);
}

void Updater::userMadeChoice(UpdateFramework::Choice choice, const UpdateFramework::Item&) {
    // Only a skip withdraws the update; after install or dismiss it remains listed as available.
    if (choice == UpdateFramework::Choice::skip) setAvailable(std::nullopt);
}

void Updater::found(const std::string& version) {
    setAvailable(version);
    if (!services_.settings) return;
    const std::string key = firstSeenKey(version);
    // Only the first sighting is stored. Overwriting it on a later notice would restart the wait
    // each time.
    if (!services_.settings->value(key)) {
        services_.settings->set(key, secondsSinceReferenceDate(services_.clock->now()));
    }
}

bool Updater::hasWaited(const std::string& version) const {
    if (!services_.settings) return false;
    auto stored = services_.settings->value(firstSeenKey(version));
    // Dates are doubles (seconds since 1 January 2001); any other value is not a date.
    if (!stored || !stored->is_number_float()) return false;
    const double since = stored->get<double>();
    // The wait must be exceeded, not just reached. A clock set back to before the stored date
    // gives a negative difference and so false.
    return secondsSinceReferenceDate(services_.clock->now()) - since > kGentleWait;
}

void Updater::setCanCheck(bool value) {
    if (canCheck_ == value) return;
    canCheck_ = value;
    emit canCheckChanged();
}

void Updater::setLastCheck(std::optional<WallTime> value) {
    if (lastCheck_ == value) return;
    lastCheck_ = value;
    emit lastCheckChanged();
}

void Updater::setAvailable(std::optional<std::string> value) {
    if (available_ == value) return;
    available_ = std::move(value);
    emit availableChanged();
}

QDateTime Updater::lastCheckDateTime() const {
    if (!lastCheck_) return {};
    // QDateTime counts in milliseconds here, so any finer part of the clock's time is cut off.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(lastCheck_->time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms);
}

QString Updater::availableText() const {
    return available_ ? qtText(*available_) : QString();
}

QString Updater::readyTitle() const {
    return available_ ? qtText("Tavrix " + *available_ + " is ready") : QString();
}

QString Updater::versionText() const {
    return qtText(version());
}

} // namespace tavrix::app

namespace tavrix::app {

QString Updater::versionTitle() const {
    return qtText("Version " + version());
}

} // namespace tavrix::app
