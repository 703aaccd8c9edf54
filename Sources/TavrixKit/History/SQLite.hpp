#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tavrix::sqlite {

/// What kind of failure the last error of a connection was.
enum class Failure {
    none,
    busy,         ///< another connection holds a lock longer than the busy timeout
    notADatabase, ///< the file is not an SQLite database
    damaged,      ///< the database's structure is damaged
    other,        ///< anything else: I/O, permissions, a full disk, a statement that does not fit the schema...
};

/// One open SQLite connection; closed when the object goes. Used by one thread at a time.
class Database {
public:
    Database() = default;
    /// Opens (or creates) the file read-write; ":memory:" gives a private in-memory database. On failure the
    /// object holds no connection and `error()` tells why.
    explicit Database(const std::string& path);
    /// Opens an existing database only to read it: nothing is created, nothing written.
    struct ReadOnly {};
    Database(const std::string& path, ReadOnly);
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    bool isOpen() const { return db_ != nullptr; }
    sqlite3* handle() const { return db_; }
    /// The message of the connection's last error (or of the failed open).
    std::string error() const;
    /// The kind of the connection's last error (or of the failed open).
    Failure failure() const;
    /// Runs SQL text that takes no values (schema statements, transactions); true on success.
    bool execute(const char* sql);
    bool isReadOnly() const;
    /// How long a statement waits for another connection's lock before it gives up.
    void setBusyTimeout(int milliseconds);

private:
    sqlite3* db_ = nullptr;
    std::string openError_;
    int openCode_ = 0;
};

/// One prepared statement; finalised when the object goes. Every value reaches SQL through a bind.
class Statement {
public:
    Statement() = default;
    /// Prepares `sql`; on failure the statement is not `valid()`.
    Statement(const Database& db, std::string_view sql);
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    bool valid() const { return stmt_ != nullptr; }
    explicit operator bool() const { return valid(); }

    // Parameters count from 1, as in SQL.
    Statement& bind(int index, double value);
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, std::string_view text); ///< bound as a copy
    Statement& bind(int index, const std::optional<std::string>& text);
    Statement& bindNull(int index);

    /// Steps once: true while a row is available. After false, `failed()` tells an error from the end.
    bool step();
    bool failed() const { return failed_; }
    /// Steps once and tells whether the statement ran to its end without error.
    bool run();
    /// Makes the statement ready to run again and clears its bindings.
    void reset();

    // Columns count from 0.
    bool isNull(int column) const;
    double columnDouble(int column) const;
    std::int64_t columnInt(int column) const;
    std::optional<double> columnOptionalDouble(int column) const;
    std::optional<std::string> columnText(int column) const;
    /// The text without a copy; valid until the next step, reset or finalisation.
    std::optional<std::string_view> columnTextView(int column) const;

private:
    sqlite3_stmt* stmt_ = nullptr;
    bool failed_ = false;
};

} // namespace tavrix::sqlite
