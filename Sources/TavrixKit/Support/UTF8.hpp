#pragma once

// Text from outside (process, device and volume names, report headers) may hold any bytes. These helpers tell
// well-formed UTF-8 (no stray or missing continuation bytes, no overlong forms, no surrogates, nothing above
// U+10FFFF) from the rest and make any bytes safe to show and to store as JSON.

#include <string>
#include <string_view>

namespace tavrix {

/// The bytes decoded as UTF-8, each maximal ill-formed subpart replaced by one U+FFFD (the Unicode
/// recommended practice).
std::string validUTF8(std::string_view bytes);

/// A name from outside (a process, app, device or stream name) made fit to show: each maximal ill-formed
/// subpart becomes one U+FFFD, as in validUTF8, and each control character (U+0000–U+001F, U+007F–U+009F:
/// a tab, a newline, an escape) becomes a space.
std::string cleanName(std::string_view bytes);

/// Whether the bytes are well-formed UTF-8 as they stand.
bool isValidUTF8(std::string_view bytes);

} // namespace tavrix
