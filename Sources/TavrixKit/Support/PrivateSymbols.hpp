#pragma once

#include <array>
#include <cstddef>
#include <optional>

namespace tavrix {

/// System libraries whose functions are looked up by name at run time rather than linked. Each handle is
/// opened lazily on first use, once per process, and kept for the life of the process; it is null when the
/// library cannot be opened (always so on Linux, where these libraries do not exist).
struct PrivateSymbols {
    PrivateSymbols() = delete;

    static constexpr const char* kIOKitPath = "/System/Library/Frameworks/IOKit.framework/IOKit";
    static constexpr const char* kIOReportPath = "/usr/lib/libIOReport.dylib";
    static constexpr const char* kTCCPath = "/System/Library/PrivateFrameworks/TCC.framework/Versions/A/TCC";

    static void* ioKit();
    static void* ioReport();
    static void* tcc();

    /// Opens a library by path in lazy mode; null when it cannot be opened.
    static void* open(const char* path);

    /// Looks every name up in `handle`, in order. Absent when the handle is null or any one name is missing,
    /// so a reader either gets all of its functions or none.
    template <std::size_t N>
    static std::optional<std::array<void*, N>> bind(void* handle, const std::array<const char*, N>& names) {
        if (handle == nullptr) return std::nullopt;
        std::array<void*, N> found{};
        for (std::size_t i = 0; i < N; ++i) {
            found[i] = lookUp(handle, names[i]);
            if (found[i] == nullptr) return std::nullopt;
        }
        return found;
    }

private:
    static void* lookUp(void* handle, const char* name);
};

} // namespace tavrix
