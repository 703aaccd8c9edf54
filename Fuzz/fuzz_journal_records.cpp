// Core-dump records as the journal gives them, written from the input: records are separated by an RS byte
// (0x1E), and each holds, separated by US bytes (0x1F), the data the journal returned for MESSAGE_ID,
// COREDUMP_UID, COREDUMP_EXE, COREDUMP_COMM and COREDUMP_TIMESTAMP ("NAME=value", any bytes; empty for a
// field the record lacks), then the time the journal received it in microseconds. The records are decoded
// as the journal backend decodes them and reach the crash scanner over two scans.
#include "FuzzCheck.hpp"
#include "TavrixKit/Alerts/CrashReportScanner.hpp"
#include "TavrixKit/Platform/Linux/LinuxCrashJournal.hpp"
#include "TavrixKit/Platform/Linux/LinuxText.hpp"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

using namespace tavrix;
using namespace tavrix::platform;

namespace {

constexpr std::uint32_t kUser = 1000;

class Journal final : public CrashJournal {
public:
    explicit Journal(std::vector<std::vector<JournalFields>> batches) : batches_(std::move(batches)) {}
    std::uint32_t userID() const override { return kUser; }
    std::vector<JournalFields> newCoredumps(WallTime) override {
        if (next_ >= batches_.size()) return {};
        return batches_[next_++];
    }

private:
    std::vector<std::vector<JournalFields>> batches_;
    std::size_t next_ = 0;
};

std::string nameFor(const std::string& exe) {
    // An app found for some paths, none for others (the scanner then names it after the file).
    if (exe.starts_with("/opt/")) return "Studio";
    return {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<JournalFields> records;
    while (!text.empty() && records.size() < 512) {
        auto end = text.find('\x1e');
        std::string_view block = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        std::array<std::optional<std::string_view>, kCoredumpFields.size()> fields;
        std::optional<std::uint64_t> received;
        for (std::size_t i = 0; i <= fields.size() && !block.empty(); ++i) {
            auto unit = block.find('\x1f');
            std::string_view part = block.substr(0, unit);
            block.remove_prefix(unit == std::string_view::npos ? block.size() : unit + 1);
            if (i == fields.size()) {
                received = linux_text::parseU64(part);
            } else if (!part.empty()) {
                fields[i] = part;
            }
        }
        auto record = coredumpRecord(fields, received);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            auto it = record.find(std::string(kCoredumpFields[i]));
            if (it == record.end()) continue;
            // A field kept is its own data after "NAME=".
            require(fields[i] && fields[i]->substr(kCoredumpFields[i].size() + 1) == it->second);
        }
        require(record.contains("__REALTIME_TIMESTAMP") == received.has_value());
        records.push_back(std::move(record));
    }

    const WallTime since{std::chrono::seconds(1'700'000'000)};
    std::vector<CrashReport> expected;
    for (const auto& record : records)
        if (auto report = CrashReportScanner::coredumpReport(record, kUser, since, nameFor)) {
            require(!report->appName.empty() && !report->bundleID);
            expected.push_back(std::move(*report));
        }

    auto half = records.begin() + static_cast<std::ptrdiff_t>(records.size() / 2);
    std::vector<std::vector<JournalFields>> batches{{records.begin(), half}, {half, records.end()}};
    CrashReportScanner scanner("/nonexistent/tavrix-fuzz-reports", since, std::make_unique<Journal>(batches), nameFor);
    auto reports = scanner.newReports(since + std::chrono::hours(1));
    auto more = scanner.newReports(since + std::chrono::hours(2));
    reports.insert(reports.end(), more.begin(), more.end());
    require(reports == expected);
    return 0;
}
