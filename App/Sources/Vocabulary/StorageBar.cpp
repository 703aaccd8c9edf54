#include "Vocabulary/StorageBar.hpp"

#include "Vocabulary/NumberText.hpp"

#include <algorithm>
#include <cmath>

namespace tavrix::app {

std::optional<double> StorageBar::used(std::optional<std::int64_t> available, std::optional<std::int64_t> capacity) {
    if (!available || !capacity) return std::nullopt;
    // A volume that reports no blocks counts as one byte: nothing free of it, so it reads full.
    return 1.0 - static_cast<double>(*available) / static_cast<double>(std::max<std::int64_t>(*capacity, 1));
}

std::string StorageBar::label(std::optional<double> used) {
    if (!used || !std::isfinite(*used)) return " ";
    return fixed(*used * 100, 0) + "% used";
}

double StorageBar::fill(std::optional<double> used) {
    if (!used || std::isnan(*used) || *used <= 0) return 0;
    return std::min(*used, 1.0);
}

} // namespace tavrix::app
