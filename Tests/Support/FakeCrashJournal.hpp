#pragma once

#include "TavrixKit/Platform/CrashJournal.hpp"

#include <string_view>
#include <utility>
#include <vector>

namespace tavrix::test {

/// Hands out the queued records once, as a journal hands out each new record once.
class FakeCrashJournal final : public platform::CrashJournal {
public:
    std::uint32_t user = 1000;
    std::vector<platform::JournalFields> pending;
    std::vector<WallTime> askedSince; ///< the `since` of every call

    std::uint32_t userID() const override { return user; }
    std::vector<platform::JournalFields> newCoredumps(WallTime since) override {
        askedSince.push_back(since);
        return std::exchange(pending, {});
    }
};

/// Records in the journal's export format (`journalctl -o export`): "FIELD=value" lines, a blank line between
/// records. Only text fields (the binary form of a field is not used by the fixtures).
inline std::vector<platform::JournalFields> journalExport(std::string_view text) {
    std::vector<platform::JournalFields> records;
    platform::JournalFields record;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty()) {
            if (!record.empty()) records.push_back(std::exchange(record, {}));
            continue;
        }
        auto equals = line.find('=');
        if (equals != std::string_view::npos)
            record.emplace(std::string(line.substr(0, equals)), std::string(line.substr(equals + 1)));
    }
    if (!record.empty()) records.push_back(std::move(record));
    return records;
}

} // namespace tavrix::test
