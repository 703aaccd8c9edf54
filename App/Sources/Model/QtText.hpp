#pragma once

#include <QString>

#include <string_view>

namespace tavrix::app {

/// Text conversions between the vocabulary's UTF-8 and Qt.
inline QString qt(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace tavrix::app
