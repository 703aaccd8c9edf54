/*
 * Adds up the on-disk sizes of a database and its two side files, and writes a byte count as short
 * text.
 */
#include "Settings/HistorySize.hpp"

#include "Vocabulary/NumberText.hpp"

#include <sys/stat.h>

namespace tavrix::app::HistorySize {

std::uint64_t measure(const std::filesystem::path& database) {
    std::uint64_t total = 0;
    for (const std::string& suffix : {std::string(), std::string("-wal"), std::string("-shm")}) {
        const std::string path = database.string() + suffix;
        struct stat st {};
        // A negative size is skipped because the unsigned cast would turn it into a huge number.
        if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) continue;
        total += static_cast<std::uint64_t>(st.st_size);
    }
    return total;
}

std::string format(std::uint64_t bytes) {
    if (bytes == 1) return "1 byte";
    if (bytes < 1000) return std::to_string(bytes) + " bytes";
    static const char* units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
    double value = static_cast<double>(bytes) / 1000.0;
    int unit = 0;
    // For 1500000 bytes the value starts at 1500 kB and one pass makes it 1.5 MB. The limit of 5
    // keeps the index inside the unit table.
    while (value >= 1000.0 && unit < 5) {
        value /= 1000.0;
        ++unit;
    }
    return fixed(value, 1) + " " + units[unit];
}

} // namespace tavrix::app::HistorySize
