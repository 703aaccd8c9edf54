/*
 * Works out the page's wording and picker positions from the arguments alone, keeping no state, so
 * both page models can call it on every recompute.
 */
#include "SoundPage/SoundPage.hpp"

#include "Vocabulary/NumberText.hpp"

namespace tavrix::app::SoundPage {

std::string playingPill(const std::vector<AudioApp>& apps) {
    std::size_t n = 0;
    for (const auto& app : apps)
        if (app.isPlaying) ++n;
    if (n == 0) return {};
    if (n == 1) return "1 app playing";
    return std::to_string(n) + " apps playing";
}

int outputIndex(const SoundSnapshot& sound) {
    if (sound.outputs.empty()) return -1;
    // Devices are matched by id, not by name or position. With ids 40 and 52, a current 52 gives
    // 1, and a current 99, not in the list, gives 0.
    if (sound.output)
        for (std::size_t i = 0; i < sound.outputs.size(); ++i)
            if (sound.outputs[i].id == sound.output->id) return static_cast<int>(i);
    return 0;
}

std::string outputAccessibleName(const SoundSnapshot& sound) {
    return "Output device: " + (sound.output ? sound.output->name : std::string("none"));
}

Figure volumeFigure(const SoundSnapshot& sound) {
    // Mute is checked first, so a muted output reads "Muted" even when its volume is unknown.
    if (sound.isMuted) return {"Muted", ""};
    if (!sound.volume) return {kMissing, "%"};
    return {fixed(*sound.volume * 100, 0), "%"};
}

Figure inputFigure(std::optional<double> level, std::optional<bool> muted) {
    // An unknown mute state counts as not muted: a level of 0.25 then still reads "25" and "%".
    if (muted.value_or(false)) return {"Muted", ""};
    if (level) return {fixed(*level * 100, 0), "%"};
    return {kMissing, ""};
}

std::string inputUsers(const std::vector<std::string>& users) {
    if (users.empty()) return {};
    std::string line = "In use by ";
    for (std::size_t i = 0; i < users.size(); ++i) {
        // The separator goes before each name but the first, so none trails at the end.
        if (i) line += ", ";
        line += users[i];
    }
    return line;
}

int inputIndex(const std::vector<AudioOutput>& inputs, std::optional<std::uint32_t> current) {
    if (inputs.empty()) return -1;
    if (current)
        for (std::size_t i = 0; i < inputs.size(); ++i)
            if (inputs[i].id == *current) return static_cast<int>(i);
    return 0;
}

} // namespace tavrix::app::SoundPage
