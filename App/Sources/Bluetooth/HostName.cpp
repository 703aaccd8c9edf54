/*
 * Works out the computer's name. read() loads the start of /etc/machine-info and hands it to
 * prettyHostname(), which scans line by line and keeps the outcome of the last PRETTY_HOSTNAME
 * assignment; an absent result sends read() on to gethostname.
 */
#include "Bluetooth/HostName.hpp"

#include <array>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace tavrix::app::HostName {

std::optional<std::string> prettyHostname(std::string_view text) {
    std::optional<std::string> found;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.remove_suffix(1);
        constexpr std::string_view key = "PRETTY_HOSTNAME=";
        if (line.substr(0, key.size()) != key) continue;
        std::string_view raw = line.substr(key.size());
        std::string value;
        if (!raw.empty() && (raw.front() == '"' || raw.front() == '\'')) {
            const char quote = raw.front();
            if (raw.size() < 2 || raw.back() != quote) {
                // A later malformed or empty assignment also discards an earlier good one, so the
                // last assignment always decides.
                found.reset();
                continue;
            }
            raw = raw.substr(1, raw.size() - 2);
            for (std::size_t i = 0; i < raw.size(); ++i) {
                // A backslash escapes the next character inside double quotes only: "a\"b" gives
                // a"b. One at the very end is kept as it is.
                if (quote == '"' && raw[i] == '\\' && i + 1 < raw.size()) ++i;
                value += raw[i];
            }
        } else {
            value = std::string(raw);
        }
        if (value.empty())
            found.reset();
        else
            found = std::move(value);
    }
    return found;
}

std::string read() {
    std::ifstream file("/etc/machine-info", std::ios::binary);
    if (file) {
        std::string text;
        std::array<char, 4096> buffer{};
        file.read(buffer.data(), buffer.size());
        // Goes by gcount because a file shorter than the buffer leaves the stream in a failed
        // state although its bytes arrived.
        text.assign(buffer.data(), static_cast<std::size_t>(file.gcount()));
        if (auto pretty = prettyHostname(text)) return *pretty;
    }
    std::array<char, 256> host{};
    // Holding back one byte of the zeroed array guarantees a terminator, even for a name cut to
    // fit.
    if (gethostname(host.data(), host.size() - 1) != 0) return {};
    return std::string(host.data());
}

} // namespace tavrix::app::HostName
