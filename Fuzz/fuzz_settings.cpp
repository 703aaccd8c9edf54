// Settings file content as the file store reads it: parse, read every key with every type, and check that
// what would be written back reads back the same.
#include "TavrixKit/Settings/SettingsStore.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parsed = tavrix::parseSettingsDocument(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!parsed) return 0;

    auto written = tavrix::serializeSettingsDocument(*parsed);
    auto reread = tavrix::parseSettingsDocument(written);
    if (!reread || tavrix::serializeSettingsDocument(*reread) != written) std::abort();

    auto store = tavrix::makeMemorySettingsStore(std::move(*parsed));
    for (const auto& [key, value] : *reread) {
        auto b = store->readBool(key, false);
        auto i = store->readInt(key, -1);
        auto d = store->readDouble(key, -1.0);
        auto s = store->readString(key, "");
        int matches =
            (b.found == tavrix::SettingsStore::Found::match) + (i.found == tavrix::SettingsStore::Found::match) +
            (d.found == tavrix::SettingsStore::Found::match) + (s.found == tavrix::SettingsStore::Found::match);
        // An integer matches both number reads; anything else matches at most one read.
        if (matches > (i.found == tavrix::SettingsStore::Found::match ? 2 : 1)) std::abort();
        if (i.found == tavrix::SettingsStore::Found::match && d.found != tavrix::SettingsStore::Found::match)
            std::abort();
        if (value.is_boolean() != (b.found == tavrix::SettingsStore::Found::match)) std::abort();
        store->set(key, value); // equal value: no change
        store->remove(key);
    }
    return 0;
}
