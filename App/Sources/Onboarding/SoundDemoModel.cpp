/*
 * Runs the sound demonstration on sample apps held in memory, next to a list of output devices
 * read in the background. refreshDevices() reads the list off the main thread and posts it back to
 * setDevices(); the row methods change one sample app. Each of these changes emits changed(),
 * after which bound QML rebuilds its data through rowList() and outputList(). A row stores only a
 * device identifier, matched against the current list whenever the rows are built.
 */
#include "Onboarding/SoundDemoModel.hpp"

#include "Onboarding/AppsStepModel.hpp"
#include "Onboarding/PermissionSource.hpp"
#include "QtText.hpp"
#include "SoundControls/CompactSound.hpp"
#include "Vocabulary/NumberText.hpp"

#include <algorithm>

namespace tavrix::app {

std::vector<SoundDemoModel::DemoApp> SoundDemoModel::initialApps() {
    return {
        {"Music", "multimedia-audio-player", 0.8, false, std::nullopt},
        {"Safari", "web-browser", 0.45, false, std::nullopt},
        {"FaceTime", "camera-web", 0.6, true, std::nullopt},
    };
}

std::string SoundDemoModel::valueText(const DemoApp& app) {
    // Volume 0 reads "Muted" even with the mute flag off; 0.45 reads "45%".
    if (app.muted || app.volume == 0) return "Muted";
    return fixed(app.volume * 100, 0) + "%";
}

// The result points into `outputs`, so it holds only while that vector stays unchanged. An
// identifier missing from the list gives null but stays stored, so the choice counts again once
// the device is back.
const AudioOutput* SoundDemoModel::chosen(const DemoApp& app, const std::vector<AudioOutput>& outputs) {
    if (!app.outputUID) return nullptr;
    for (const auto& output : outputs)
        if (output.uid == *app.outputUID) return &output;
    return nullptr;
}

std::string SoundDemoModel::note(bool soundPermissionPending) {
    if (soundPermissionPending) return "A preview. On your own apps it works once you allow it at the end of setup.";
    return "A preview. Your own apps get the same controls on the Sound page.";
}

QString SoundDemoModel::note() const {
    const PermissionSource* permissions = services_.permissions;
    // A denied permission counts as pending too, not just one never asked for; without a source
    // the answer is false.
    return qt(note(permissions && permissions->soundStatus() != PermissionSource::Status::granted));
}

SoundDemoModel::SoundDemoModel(const OnboardingServices& services, QObject* parent)
    : QObject(parent), services_(services) {}

SoundDemoModel::~SoundDemoModel() {
    *alive_ = false;
}

void SoundDemoModel::refreshDevices() {
    // These three are required; the default output's reader may be absent, and the default is then
    // simply unknown.
    if (!services_.background || !services_.post || !services_.outputs) return;
    std::weak_ptr<bool> alive = alive_;
    // Copied out so that the background job never reads services_ through `this`, which may be
    // destroyed by the time it runs.
    auto outputs = services_.outputs;
    auto defaultUID = services_.defaultOutputUID;
    auto post = services_.post;
    services_.background([this, alive, outputs, defaultUID, post] {
        // Shared because std::function needs a copyable job; the list itself is then moved, not
        // copied, into setDevices().
        auto list = std::make_shared<std::vector<AudioOutput>>(outputs());
        auto uid = defaultUID ? defaultUID() : std::nullopt;
        post([this, alive, list, uid] {
            auto lock = alive.lock();
            // Tested on the main thread, where the model also lives, so it cannot go away between
            // the test and the call. A result that comes too late is dropped.
            if (lock && *lock) setDevices(std::move(*list), uid);
        });
    });
}

void SoundDemoModel::setDevices(std::vector<AudioOutput> outputs, std::optional<std::string> defaultUID) {
    outputs_ = std::move(outputs);
    defaultUID_ = std::move(defaultUID);
    emit changed();
}

void SoundDemoModel::toggleMute(int row) {
    if (row < 0 || row >= static_cast<int>(apps_.size())) return;
    // The volume is left alone, so unmuting Music brings back its 0.8.
    apps_[static_cast<std::size_t>(row)].muted = !apps_[static_cast<std::size_t>(row)].muted;
    emit changed();
}

void SoundDemoModel::setVolume(int row, double volume) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    if (row < 0 || row >= static_cast<int>(apps_.size()) || !(volume >= 0 && volume <= 1)) return;
    auto& app = apps_[static_cast<std::size_t>(row)];
    app.volume = volume;
    app.muted = false;
    emit changed();
}

void SoundDemoModel::chooseOutput(int row, const QString& uid) {
    if (row < 0 || row >= static_cast<int>(apps_.size())) return;
    auto& app = apps_[static_cast<std::size_t>(row)];
    if (uid.isEmpty())
        app.outputUID.reset();
    else
        app.outputUID = uid.toStdString();
    emit changed();
}

QVariantList SoundDemoModel::rowList() const {
    // Stays null when no default is known or the list does not hold it.
    const AudioOutput* fallback = nullptr;
    if (defaultUID_) {
        for (const auto& output : outputs_)
            if (output.uid == *defaultUID_) fallback = &output;
    }
    QVariantList list;
    for (const auto& app : apps_) {
        const AudioOutput* device = chosen(app, outputs_);
        const std::string name = device ? AppsStepModel::oneLine(device->name) : std::string();
        // The default device only supplies the symbol; the tooltip and accessibility texts depend
        // on a device chosen for the app itself.
        const AudioOutput* shown = device ? device : fallback;
        const auto labelDevice = shown ? std::optional<AudioOutput>(*shown) : std::nullopt;
        // A muted app keeps its real volume beside a slider at 0: FaceTime starts with volume 0.6,
        // sliderValue 0 and "Muted", while "silent" is false.
        list.append(QVariantMap{
            {QStringLiteral("name"), qt(app.name)},
            {QStringLiteral("icon"), qt(app.icon)},
            {QStringLiteral("volume"), app.volume},
            {QStringLiteral("muted"), app.muted},
            {QStringLiteral("silent"), app.volume == 0},
            {QStringLiteral("sliderValue"), app.muted ? 0.0 : app.volume},
            {QStringLiteral("valueText"), qt(valueText(app))},
            {QStringLiteral("outputUID"), app.outputUID ? qt(*app.outputUID) : QString()},
            {QStringLiteral("chosen"), device != nullptr},
            {QStringLiteral("symbol"), qt(CompactSound::symbol(labelDevice))},
            {QStringLiteral("tooltip"),
             device ? qt("Plays on " + name) : QStringLiteral("Plays on the computer’s output")},
            {QStringLiteral("accessibility"),
             qt(app.name + " output: " + (device ? name : std::string("same as the computer")))},
        });
    }
    return list;
}

QVariantList SoundDemoModel::outputList() const {
    QVariantList list;
    for (const auto& output : outputs_)
        list.append(QVariantMap{{QStringLiteral("uid"), qt(output.uid)},
                                {QStringLiteral("name"), qt(AppsStepModel::oneLine(output.name))}});
    return list;
}

} // namespace tavrix::app
