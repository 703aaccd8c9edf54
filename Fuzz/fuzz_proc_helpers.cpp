// The small /proc helpers of the fd index over arbitrary text: an fd link read as a socket or a DRM device
// node, the Uid line of status and the start time in stat, each checked against what the text holds and, on
// text laid out as the kernel writes it, against the process table's own stat parser.
#include "FuzzCheck.hpp"
#include "TavrixKit/Platform/Linux/LinuxProcessFiles.hpp"
#include "TavrixKit/Platform/Linux/LinuxProcessTable.hpp"
#include "TavrixKit/Platform/Linux/LinuxText.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace tavrix::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);

    if (auto inode = socketInode(text)) {
        require(text.starts_with("socket:[") && text.ends_with("]"));
        std::string_view digits = text.substr(8, text.size() - 9);
        require(!digits.empty() && digits.front() >= '0' && digits.front() <= '9');
        require(digits.find(std::to_string(*inode)) != std::string_view::npos);
        require(!isDrmDevice(text));
    }
    if (isDrmDevice(text)) {
        require(text.starts_with("/dev/dri/") && text.size() > 9);
        require(text.find('/', 9) == std::string_view::npos);
    }

    if (auto uid = parseStatusUid(text)) {
        // It came from a "Uid:" line that holds the number (perhaps with leading zeros or a plus sign).
        bool found = false;
        tavrix::linux_text::forEachLine(text, [&](std::string_view line) {
            found = found || (line.starts_with("Uid:") && line.find(std::to_string(*uid)) != std::string_view::npos);
        });
        require(found);
    }

    auto start = parseStatStartTicks(text);
    // The two parsers of stat agree on text whose fields are separated by spaces, as the kernel writes them.
    if (text.find_first_of("\t\r\f\v") == std::string_view::npos) {
        if (auto stat = parseProcessStat(text)) {
            require(start.has_value());
            require(*start == stat->startTicks);
        }
    }
    return 0;
}
