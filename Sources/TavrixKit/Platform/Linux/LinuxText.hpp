#pragma once

// Small, allocation-light helpers shared by the /proc and /sys parsers of the Linux backend.
// Parsers take std::string_view and return values; the readers do the file I/O.

#include "TavrixKit/Support/Trim.hpp"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <type_traits>

namespace tavrix::linux_text {

inline constexpr std::string_view kSpaces = kWhiteSpace;

inline std::string_view trim(std::string_view s) {
    return trimmed(s);
}

/// A whole-token number: surrounding white space is ignored, anything else makes it absent.
template <class T> std::optional<T> parseNumber(std::string_view s, int base = 10) {
    s = trim(s);
    if (s.empty()) return std::nullopt;
    if constexpr (std::is_unsigned_v<T>) {
        if (s.front() == '-') return std::nullopt;
        if (s.front() == '+') s.remove_prefix(1);
    }
    T value{};
    const char* end = s.data() + s.size();
    std::from_chars_result r;
    if constexpr (std::is_floating_point_v<T>) {
        r = std::from_chars(s.data(), end, value);
    } else {
        r = std::from_chars(s.data(), end, value, base);
    }
    if (r.ec != std::errc{} || r.ptr != end) return std::nullopt;
    return value;
}

inline std::optional<std::uint64_t> parseU64(std::string_view s) {
    return parseNumber<std::uint64_t>(s);
}
inline std::optional<std::int64_t> parseI64(std::string_view s) {
    return parseNumber<std::int64_t>(s);
}
inline std::optional<double> parseDouble(std::string_view s) {
    return parseNumber<double>(s);
}

/// Splits off the next white-space separated token of `rest`, advancing it. Empty when none is left.
inline std::string_view nextToken(std::string_view& rest) {
    auto b = rest.find_first_not_of(kSpaces);
    if (b == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(b);
    auto e = rest.find_first_of(kSpaces);
    std::string_view token = rest.substr(0, e);
    rest.remove_prefix(e == std::string_view::npos ? rest.size() : e);
    return token;
}

/// Calls f(line) for each line (without its line feed); a last line without a line feed counts too.
template <class F> void forEachLine(std::string_view text, F&& f) {
    while (!text.empty()) {
        auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        f(line);
    }
}

/// "Key:   value unit" → ("Key", "value unit"); absent when the line has no separator.
inline std::optional<std::pair<std::string_view, std::string_view>> splitKeyValue(std::string_view line,
                                                                                  char sep = ':') {
    auto c = line.find(sep);
    if (c == std::string_view::npos) return std::nullopt;
    return std::pair{trim(line.substr(0, c)), trim(line.substr(c + 1))};
}

/// Reads a whole (small) file: /proc and /sys files report a size of 0, so this reads until EOF.
/// Absent when the file cannot be opened or read. At most `limit` bytes are kept.
std::optional<std::string> readFile(const std::filesystem::path& path, std::size_t limit = 1 << 22);

/// The first line of a file, trimmed; absent when unreadable.
std::optional<std::string> readLine(const std::filesystem::path& path);

/// A file holding one number (sysfs style); absent when unreadable or not a number.
std::optional<std::int64_t> readInteger(const std::filesystem::path& path);

/// root / an absolute system path ("/proc/stat" under a fixture root "tests/x" is "tests/x/proc/stat").
inline std::filesystem::path rooted(const std::filesystem::path& root, std::string_view absolute) {
    while (!absolute.empty() && absolute.front() == '/')
        absolute.remove_prefix(1);
    return root / absolute;
}

} // namespace tavrix::linux_text
