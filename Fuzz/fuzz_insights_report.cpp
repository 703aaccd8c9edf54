// The Insights report over a history database whose rows come from the input, as a crafted or damaged file
// would hold them. One row per line: "minute V×10", "app V×10" or "bluetooth V×3" in the tables' column order,
// each value NULL, an integer, a real, or text (a bare word or in double quotes); a line "now SECONDS DAYS"
// sets the report's time and length. The tables are the history store's own (read from a database it made),
// or, after a line "loose", the same columns with no types or keys, as in a file written by another program.
#include "FuzzCheck.hpp"
#include "TavrixKit/History/HistoryStore.hpp"
#include "TavrixKit/History/InsightsReport.hpp"
#include "TavrixKit/History/SQLite.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

using namespace tavrix;

namespace {

struct Table {
    std::string name;
    std::string create;      ///< the store's CREATE TABLE
    std::string looseCreate; ///< the same columns without types or keys
    std::size_t columns = 0;
};

/// The store's tables, read once from a database the store created.
const std::vector<Table>& tables() {
    static const std::vector<Table> result = [] {
        auto path = std::filesystem::temp_directory_path() / ("tavrix-fuzz-history-" + std::to_string(::getpid()));
        { HistoryStore store(path); }
        std::vector<Table> out;
        {
            sqlite::Database db(path.string());
            for (const char* name : {"minute", "app_hour", "bluetooth_battery"}) {
                Table table{name, {}, "CREATE TABLE " + std::string(name) + " (", 0};
                sqlite::Statement create(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1");
                create.bind(1, std::string_view(name));
                if (create.step()) table.create = create.columnText(0).value_or("");
                sqlite::Statement columns(db, "SELECT name FROM pragma_table_info(?1)");
                columns.bind(1, std::string_view(name));
                while (columns.step()) {
                    table.looseCreate += (table.columns++ ? ", " : "") + columns.columnText(0).value_or("x");
                }
                table.looseCreate += ")";
                if (table.create.empty() || table.columns == 0) std::abort();
                out.push_back(std::move(table));
            }
        }
        std::error_code error;
        std::filesystem::remove(path, error);
        return out;
    }();
    return result;
}

std::string_view nextToken(std::string_view& line) {
    while (!line.empty() && line.front() == ' ')
        line.remove_prefix(1);
    if (line.empty()) return {};
    std::size_t end = line.front() == '"' ? line.find('"', 1) : line.find(' ');
    if (end != std::string_view::npos && line.front() == '"') ++end;
    auto token = line.substr(0, end);
    line.remove_prefix(end == std::string_view::npos ? line.size() : end);
    return token;
}

void bindValue(sqlite::Statement& insert, int index, std::string_view token) {
    if (token == "NULL") {
        insert.bindNull(index);
        return;
    }
    std::int64_t integer = 0;
    auto r = std::from_chars(token.data(), token.data() + token.size(), integer);
    if (r.ec == std::errc{} && r.ptr == token.data() + token.size()) {
        insert.bind(index, integer);
        return;
    }
    double real = 0;
    auto d = std::from_chars(token.data(), token.data() + token.size(), real);
    if (d.ec == std::errc{} && d.ptr == token.data() + token.size()) {
        insert.bind(index, real);
        return;
    }
    if (token.size() >= 2 && token.front() == '"' && token.back() == '"') token = token.substr(1, token.size() - 2);
    insert.bind(index, token);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto& schema = tables();
    bool loose = text.starts_with("loose\n");

    sqlite::Database db(":memory:");
    for (const auto& table : schema)
        if (!db.execute((loose ? table.looseCreate : table.create).c_str())) std::abort();

    std::vector<sqlite::Statement> inserts;
    for (const auto& table : schema) {
        std::string sql = "INSERT OR REPLACE INTO " + table.name + " VALUES (";
        for (std::size_t i = 0; i < table.columns; ++i)
            sql += i ? ",?" : "?";
        inserts.emplace_back(db, sql + ")");
    }

    std::int64_t now = 1'760'000'000;
    int days = 7;
    std::size_t lines = 0;
    db.execute("BEGIN");
    while (!text.empty() && lines++ < 2000) {
        auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        std::string_view kind = nextToken(line);
        if (kind == "now") {
            auto seconds = nextToken(line), count = nextToken(line);
            std::from_chars(seconds.data(), seconds.data() + seconds.size(), now);
            std::from_chars(count.data(), count.data() + count.size(), days);
            // The app asks for a week or a month, at a time the clock can give.
            now = std::clamp<std::int64_t>(now, 0, 8'000'000'000);
            days = std::clamp(days, 1, 31);
            continue;
        }
        std::size_t table = kind == "minute" ? 0 : kind == "app" ? 1 : kind == "bluetooth" ? 2 : schema.size();
        if (table == schema.size()) continue;
        auto& insert = inserts[table];
        insert.reset();
        for (std::size_t i = 0; i < schema[table].columns; ++i)
            bindValue(insert, static_cast<int>(i) + 1, nextToken(line));
        (void)insert.run(); // a row the table refuses is left out
    }
    db.execute("COMMIT");

    auto report = history::readInsightsReport(db, days, wallTimeFromSeconds1970(static_cast<double>(now)));
    require(report.apps.size() <= 10 && report.networkApps.size() <= 10);
    require(report.dailyCPU.size() == static_cast<std::size_t>(days));
    require(report.dailyMemory.size() == report.dailyCPU.size() &&
            report.dailyEnergy.size() == report.dailyCPU.size() &&
            report.dailyWritten.size() == report.dailyCPU.size());
    require(report.hoursAwake >= 0);
    for (std::size_t i = 1; i < report.dailyCPU.size(); ++i)
        require(report.dailyCPU[i].day > report.dailyCPU[i - 1].day);
    for (std::size_t i = 0; i < report.deviceCharges.size(); ++i) {
        require(report.deviceCharges[i].charges > 0);
        if (i) require(report.deviceCharges[i - 1].charges >= report.deviceCharges[i].charges);
    }
    if (report.busiestDay) require(report.busiestDay->value > 0);
    return 0;
}
