/*
 * Flattens one app and the router's published state into plain display values, which can then be
 * compared field by field and drawn without asking the router again.
 */
#include "SoundPage/AppSoundRow.hpp"

#include "Vocabulary/NumberText.hpp"

namespace tavrix::app {

AppSoundRow AppSoundRow::make(const AudioApp& app, const AudioRouterState& router, bool permitted) {
    AppSoundRow row;
    row.id = app.id;
    row.name = app.name;
    row.bundlePath = app.bundlePath.value_or(std::string());
    const bool isProtected = router.protectedApps.contains(app.id);
    const AppAudioSetting setting = router.setting(app.id);
    const double volume = router.volume(app.id);
    // Protection outranks playback: a protected app that is playing reads "Protected", so
    // `playing` below stays false for it.
    row.status = isProtected ? "Protected" : app.isPlaying ? "Playing" : "Silent";
    row.playing = row.status == "Playing";
    row.help = isProtected ? "Protected audio can't be adjusted" : "";
    row.muted = setting.muted;
    row.silent = volume == 0.0;
    // A volume of 0.5 gives 0.5 and "50%"; muting the same app gives 0 and "Muted".
    row.slider = setting.muted ? 0 : volume;
    row.level = setting.muted || volume == 0.0 ? "Muted" : fixed(volume * 100, 0) + "%";
    // A stored UID that matches no listed output leaves the index at 0, just like no choice.
    if (setting.outputUID) {
        const auto& outputs = router.outputs;
        for (std::size_t i = 0; i < outputs.size(); ++i)
            if (outputs[i].uid == *setting.outputUID) row.outputIndex = static_cast<int>(i) + 1;
    }
    row.enabled = permitted && !isProtected;
    return row;
}

} // namespace tavrix::app
