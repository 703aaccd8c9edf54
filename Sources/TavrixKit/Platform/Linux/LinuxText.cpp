/*
 * Reads text files whole or by their first line and reports a failed open or read as an absent
 * value; readInteger builds on readLine, which builds on readFile.
 */
#include "TavrixKit/Platform/Linux/LinuxText.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tavrix::linux_text {

std::optional<std::string> readFile(const std::filesystem::path& path, std::size_t limit) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string out;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        // Longer files are cut at the limit without an error: with a limit of 5000, a first read
        // of 4096 bytes leaves room for 904.
        std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(n), limit - out.size());
        out.append(buffer, take);
        if (out.size() >= limit) break;
    }
    ::close(fd);
    return out;
}

std::optional<std::string> readLine(const std::filesystem::path& path) {
    auto text = readFile(path, 4096);
    if (!text) return std::nullopt;
    std::string_view v = *text;
    // Without a newline, find gives npos and the whole text is the line.
    v = v.substr(0, v.find('\n'));
    return std::string(trim(v));
}

std::optional<std::int64_t> readInteger(const std::filesystem::path& path) {
    auto line = readLine(path);
    if (!line) return std::nullopt;
    return parseI64(*line);
}

} // namespace tavrix::linux_text
