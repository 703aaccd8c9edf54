// The desktop-entry parser, Exec= splitting and the display-name text rules over arbitrary files.

#include "TavrixKit/Readers/AppGrouping.hpp"
#include "TavrixKit/Readers/DesktopEntries.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // Parsed values go through the helpers first, as an accepted entry supplies them. The raw
    // bytes then go to the same helpers directly, so these also run on text that the parser
    // refuses or would have cut up.
    if (auto keys = tavrix::parseDesktopEntry(text)) {
        (void)tavrix::execProgram(keys->exec);
        (void)tavrix::AppGrouping::removingFormatCharacters(keys->name);
        (void)tavrix::AppGrouping::lowercased(keys->name);
    }
    (void)tavrix::execProgram(text);
    (void)tavrix::AppGrouping::removingFormatCharacters(text);
    (void)tavrix::AppGrouping::lowercased(text);
    return 0;
}
