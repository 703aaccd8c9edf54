/*
 * Turns the text of a JSON changelog into a Changelog value and answers lookups by version, area
 * and kind. Decoding is all or nothing: small readers check the presence and type of one value and
 * throw Invalid on a mismatch, which decodeChangelog turns into an empty result. Colours stay as
 * text after decoding and become numbers only when a lookup asks for them, so a malformed colour
 * string does not reject the document.
 */
#include "Updates/Changelog.hpp"

#include <nlohmann/json.hpp>

#include <charconv>
#include <limits>

namespace tavrix::app {

namespace {

using Json = nlohmann::json;

/// A decoding step that failed: the whole changelog is none.
struct Invalid {};

// The result refers into the parsed document, so it may be used only while that document lives.
const Json& member(const Json& object, const char* key) {
    if (!object.is_object()) throw Invalid{};
    auto it = object.find(key);
    if (it == object.end()) throw Invalid{};
    return *it;
}

std::string text(const Json& object, const char* key) {
    const Json& value = member(object, key);
    if (!value.is_string()) throw Invalid{};
    return value.get<std::string>();
}

std::int64_t integer(const Json& object, const char* key) {
    const Json& value = member(object, key);
    if (value.is_number_unsigned()) {
        auto v = value.get<std::uint64_t>();
        // The parser stores a non-negative integer as unsigned. 9223372036854775808 is one above
        // the signed maximum and is refused here, since it has no signed 64-bit value.
        if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) throw Invalid{};
        return static_cast<std::int64_t>(v);
    }
    // Negative integers pass this test. A number written as 12.0 is stored as floating point and
    // is refused although it is whole.
    if (!value.is_number_integer()) throw Invalid{};
    return value.get<std::int64_t>();
}

const Json& array(const Json& object, const char* key) {
    const Json& value = member(object, key);
    if (!value.is_array()) throw Invalid{};
    return value;
}

const Json& table(const Json& object, const char* key) {
    const Json& value = member(object, key);
    if (!value.is_object()) throw Invalid{};
    return value;
}

Changelog::Item item(const Json& json) {
    Changelog::Item item{text(json, "area"), text(json, "kind"), text(json, "title"), text(json, "text"), std::nullopt};
    if (!json.is_object()) throw Invalid{};
    auto it = json.find("image");
    // A missing "image" and an explicit null both leave the item without a picture; another
    // non-string type rejects the document.
    if (it != json.end() && !it->is_null()) {
        if (!it->is_string()) throw Invalid{};
        item.image = it->get<std::string>();
    }
    return item;
}

Changelog::Release release(const Json& json) {
    Changelog::Release release;
    release.version = text(json, "version");
    release.build = integer(json, "build");
    release.date = text(json, "date");
    release.title = text(json, "title");
    release.summary = text(json, "summary");
    for (const Json& entry : array(json, "items"))
        release.items.push_back(item(entry));
    return release;
}

} // namespace

// The pointer refers into `releases` and stays valid only until that vector changes or is
// destroyed.
const Changelog::Release* Changelog::release(std::string_view version) const {
    for (const Release& r : releases)
        if (r.version == version) return &r;
    return nullptr;
}

std::optional<AdaptiveColor> Changelog::color(std::string_view area) const {
    auto it = areas.find(area);
    if (it == areas.end()) return std::nullopt;
    return AdaptiveColor::adaptive(hex(it->second.light), hex(it->second.dark));
}

std::uint32_t Changelog::kindColor(std::string_view kind) const {
    auto it = kinds.find(kind);
    return hex(it == kinds.end() ? std::string_view("#0071E3") : std::string_view(it->second.color));
}

std::uint32_t Changelog::hex(std::string_view text) {
    while (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == '#')
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return 0;
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // from_chars takes no sign of its own, so a second "+" or a "-" stops it at once.
    if (error != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

std::optional<Changelog> decodeChangelog(std::string_view json) {
    // With exceptions turned off, malformed JSON comes back as a discarded value instead of a
    // throw.
    Json document = Json::parse(json.begin(), json.end(), nullptr, false);
    if (document.is_discarded()) return std::nullopt;
    try {
        Changelog changelog;
        for (const auto& [key, value] : table(document, "areas").items()) {
            changelog.areas.emplace(key, Changelog::Area{text(value, "name"), text(value, "light"), text(value, "dark"),
                                                         text(value, "symbol")});
        }
        for (const auto& [key, value] : table(document, "kinds").items())
            changelog.kinds.emplace(key, Changelog::Kind{text(value, "name"), text(value, "color")});
        // File order is kept, and the lookup by version relies on it when two releases share a
        // version.
        for (const Json& entry : array(document, "releases"))
            changelog.releases.push_back(release(entry));
        return changelog;
    } catch (const Invalid&) {
        return std::nullopt;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

} // namespace tavrix::app
