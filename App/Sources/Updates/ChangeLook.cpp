/*
 * Chooses the label, symbol and colours for a changelog area or kind. Both lookups first handle a
 * null changelog, then an unknown key, then a known entry, so callers get something to draw in
 * each case. Letter case is changed for ASCII only, independent of the locale.
 */
#include "Updates/ChangeLook.hpp"

namespace tavrix::app::ChangeLook {

namespace {
constexpr const char* kStars = "sparkles";

// Bytes from 0x80 up belong to UTF-8 multi-byte characters. Counting them as letters keeps a word
// whole: "naïve" becomes "Naïve", not "NaïVe".
bool isWordCharacter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80;
}
char toUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char toLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

Area area(const Changelog* changelog, std::string_view key) {
    if (!changelog) return {"", kStars, std::nullopt, Fill::accent};
    auto it = changelog->areas.find(key);
    if (it == changelog->areas.end()) return {capitalized(key), kStars, std::nullopt, Fill::secondary};
    return {it->second.name, it->second.symbol, changelog->color(key), Fill::area};
}

Kind kind(const Changelog* changelog, std::string_view key) {
    if (!changelog) return {upper(key), std::nullopt};
    auto it = changelog->kinds.find(key);
    return {upper(it == changelog->kinds.end() ? key : std::string_view(it->second.name)), changelog->kindColor(key)};
}

std::string capitalized(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool inWord = false;
    for (char c : text) {
        const bool word = isWordCharacter(static_cast<unsigned char>(c));
        out.push_back(word ? (inWord ? toLower(c) : toUpper(c)) : c);
        inWord = word;
    }
    return out;
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = toUpper(c);
    return out;
}

} // namespace tavrix::app::ChangeLook
