// The desktop portal's setting values (the variant of a Read reply or of SettingChanged) written from the
// input (see DBusText.hpp), decoded as the appearance backend decodes them: the colour scheme from a 32-bit
// number and the animation switch from a Boolean, however deeply wrapped in variants, or nothing.
#include "DBusText.hpp"
#include "FuzzCheck.hpp"

#include "TavrixKit/Platform/Linux/LinuxAppearance.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace tavrix;
using namespace tavrix::platform;

namespace {

/// The type inside every variant wrapping, from the message's text form.
std::string innermost(sdbus::PlainMessage message) {
    sdbus::Variant value;
    message >> value;
    while (value.containsValueOfType<sdbus::Variant>())
        value = value.get<sdbus::Variant>();
    return value.peekValueType();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto forScheme = fuzz::DBusText::message(text, "v");
    auto forSwitch = fuzz::DBusText::message(text, "v");
    auto forType = fuzz::DBusText::message(text, "v");
    if (!forScheme || !forSwitch || !forType) return 0;
    try {
        auto scheme = portalColorScheme(*forScheme);
        auto enabled = portalAnimationsEnabled(*forSwitch);
        auto type = innermost(*forType);
        require(scheme.has_value() == (type == "u" || type == "i"));
        require(enabled.has_value() == (type == "b"));
    } catch (const sdbus::Error&) {
        return 0; // not a variant: the reply is taken as no answer
    }
    return 0;
}
