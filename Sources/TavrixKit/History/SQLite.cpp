/*
 * Wraps the SQLite C library in two owning types, one for a connection and one for a prepared
 * statement. SQL is prepared against an open connection, values are bound, rows are stepped
 * through and their columns read, and a reset allows another round. SQLite errors are not thrown:
 * a failed open or prepare leaves a null handle, and callers ask for the outcome. Statements must
 * be finalised before their connection is closed.
 */
#include "TavrixKit/History/SQLite.hpp"

#include <sqlite3.h>

#include <utility>

namespace tavrix::sqlite {

Database::Database(const std::string& path, ReadOnly) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a connection even when the open fails, and it must still be
        // closed. The message lives in that connection, so it is copied into openError_ before the
        // close.
        openError_ = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        openCode_ = rc;
        sqlite3_close(db);
        return;
    }
    db_ = db;
}

Database::Database(const std::string& path) {
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        openError_ = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        openCode_ = rc;
        sqlite3_close(db);
        return;
    }
    db_ = db;
}

Database::Database(Database&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), openError_(std::move(other.openError_)),
      openCode_(std::exchange(other.openCode_, 0)) {}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        // The connection held so far is closed first, so statements prepared on it must already be
        // finalised. Without the self-check above, moving an object onto itself would close its
        // own handle.
        sqlite3_close(db_);
        db_ = std::exchange(other.db_, nullptr);
        openError_ = std::move(other.openError_);
        openCode_ = std::exchange(other.openCode_, 0);
    }
    return *this;
}

Database::~Database() {
    // Every statement is finalised by its owner first; close() then releases the connection.
    sqlite3_close(db_);
}

std::string Database::error() const {
    return db_ ? sqlite3_errmsg(db_) : openError_;
}

Failure Database::failure() const {
    // Masking with 0xff drops the extended part of a result code: SQLITE_BUSY_SNAPSHOT is 517, and
    // 517 & 0xff gives 5, which is SQLITE_BUSY.
    switch ((db_ ? sqlite3_errcode(db_) : openCode_) & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
        return Failure::none;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Failure::busy;
    case SQLITE_NOTADB:
        return Failure::notADatabase;
    case SQLITE_CORRUPT:
        return Failure::damaged;
    default:
        return Failure::other;
    }
}

bool Database::execute(const char* sql) {
    return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool Database::isReadOnly() const {
    return db_ && sqlite3_db_readonly(db_, "main") == 1;
}

void Database::setBusyTimeout(int milliseconds) {
    if (db_) sqlite3_busy_timeout(db_, milliseconds);
}

Statement::Statement(const Database& db, std::string_view sql) {
    if (!db.isOpen()) return;
    sqlite3_stmt* stmt = nullptr;
    // The length is passed along, so the text needs no terminating zero. The null tail pointer
    // means that just the first statement in the text is compiled. Empty SQL prepares without an
    // error but yields no statement, so valid() is false for it too.
    if (sqlite3_prepare_v2(db.handle(), sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) == SQLITE_OK)
        stmt_ = stmt;
    else
        sqlite3_finalize(stmt);
}

Statement::Statement(Statement&& other) noexcept
    : stmt_(std::exchange(other.stmt_, nullptr)), failed_(std::exchange(other.failed_, false)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        stmt_ = std::exchange(other.stmt_, nullptr);
        failed_ = std::exchange(other.failed_, false);
    }
    return *this;
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement& Statement::bind(int index, double value) {
    sqlite3_bind_double(stmt_, index, value);
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
    sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    return *this;
}

Statement& Statement::bind(int index, const std::optional<std::string>& text) {
    return text ? bind(index, std::string_view(*text)) : bindNull(index);
}

Statement& Statement::bindNull(int index) {
    sqlite3_bind_null(stmt_, index);
    return *this;
}

bool Statement::step() {
    // A statement that was never prepared counts as failed, so run() returns false for it instead
    // of passing it off as an empty result.
    if (!stmt_) {
        failed_ = true;
        return false;
    }
    int rc = sqlite3_step(stmt_);
    failed_ = rc != SQLITE_ROW && rc != SQLITE_DONE;
    return rc == SQLITE_ROW;
}

bool Statement::run() {
    while (step()) {
    }
    return !failed_;
}

void Statement::reset() {
    failed_ = false;
    if (!stmt_) return;
    // sqlite3_reset keeps the bound values, so they are cleared separately; a parameter that is
    // not bound again then reads as NULL. SQLite refuses a bind on a statement still in the middle
    // of its rows, so the reset has to come before new binds.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

bool Statement::isNull(int column) const {
    return !stmt_ || sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

double Statement::columnDouble(int column) const {
    return stmt_ ? sqlite3_column_double(stmt_, column) : 0.0;
}

std::int64_t Statement::columnInt(int column) const {
    return stmt_ ? sqlite3_column_int64(stmt_, column) : 0;
}

std::optional<double> Statement::columnOptionalDouble(int column) const {
    if (isNull(column)) return std::nullopt;
    return sqlite3_column_double(stmt_, column);
}

std::optional<std::string> Statement::columnText(int column) const {
    if (auto view = columnTextView(column)) return std::string(*view);
    return std::nullopt;
}

std::optional<std::string_view> Statement::columnTextView(int column) const {
    if (isNull(column)) return std::nullopt;
    // The conversion to UTF-8 text comes first, because sqlite3_column_bytes then gives the length
    // of that converted text.
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    if (!text) return std::nullopt; // out of memory while converting
    return std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

} // namespace tavrix::sqlite
