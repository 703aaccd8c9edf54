#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace tavrix::app {

/// How much room the history takes: the database and its "-wal" and "-shm" files.
namespace HistorySize {

/// The sizes of the three files added; a file that is missing or cannot be read counts 0. Blocking.
std::uint64_t measure(const std::filesystem::path& database);
/// A size as file managers write it, in decimal units: "N bytes" below 1000 ("1 byte" for one), then
/// "kB", "MB", "GB", "TB" with one decimal ("1.5 MB"). No locale.
std::string format(std::uint64_t bytes);

} // namespace HistorySize

} // namespace tavrix::app
