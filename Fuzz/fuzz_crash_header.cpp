// The first bytes of a crash report file, as the scanner reads them: the header line, its JSON, and the same
// bytes read as a core-dump record ("FIELD=value" lines).
#include "TavrixKit/Alerts/CrashReportScanner.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);

    if (auto line = tavrix::CrashReportScanner::headerLine(bytes)) {
        if (line->empty() || line->find('\n') != std::string::npos) std::abort();
        if (auto report = tavrix::CrashReportScanner::parse(*line); report && report->appName.empty()) std::abort();
    }
    if (auto report = tavrix::CrashReportScanner::parse(bytes); report && report->appName.empty()) std::abort();

    tavrix::platform::JournalFields record;
    std::string_view rest = bytes;
    while (!rest.empty()) {
        auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        auto equals = line.find('=');
        if (equals != std::string_view::npos)
            record[std::string(line.substr(0, equals))] = std::string(line.substr(equals + 1));
    }
    auto report = tavrix::CrashReportScanner::coredumpReport(record, 1000, tavrix::WallTime{});
    if (report && report->appName.empty()) std::abort();
    return 0;
}
