#pragma once

namespace tavrix {

/// Bytes in a mebibyte: rates and sizes shown as "MB" count in these.
inline constexpr double kMiB = 1'048'576.0;
/// Bytes in a gibibyte: memory figures shown as "GB" count in these.
inline constexpr double kGiB = 1'073'741'824.0;
/// Bytes in a gigabyte: disk figures shown as "GB" count in these.
inline constexpr double kGB = 1'000'000'000.0;

} // namespace tavrix
