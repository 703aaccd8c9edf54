/*
 * Formats a volume level as percent text, 0.5 as "50%", with volumePercent turning its known flag
 * into the optional that percent takes and ignoring level when known is false.
 */
#include "Notch/NotchSoundText.hpp"

#include "Vocabulary/NumberText.hpp"

namespace tavrix::app {

std::string NotchSoundText::percent(std::optional<double> level) {
    return (level ? fixed(*level * 100, 0) : std::string("\xE2\x80\x93")) + "%";
}

QString NotchSoundText::volumePercent(bool known, double level) {
    return QString::fromStdString(percent(known ? std::optional<double>(level) : std::nullopt));
}

} // namespace tavrix::app
