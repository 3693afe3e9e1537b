#pragma once
// A thin owner of one SQLite connection and its prepared statements (C API), so that every path
// closes what it opens and binds every value instead of formatting it into the SQL.

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zt {

class SqliteStatement {
public:
    SqliteStatement() = default;
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&&) = delete;
    SqliteStatement(const SqliteStatement&) = delete;

    bool isValid() const { return statement_ != nullptr; }

    // Parameters count from 1. Each returns false when binding fails.
    bool bind(int index, std::int64_t value);
    bool bind(int index, std::string_view text);
    // Binds text without copying it: the caller keeps it unchanged until the statement is bound
    // anew, reset or destroyed.
    bool bindBorrowed(int index, std::string_view text);

    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    // Runs the statement to its end; true when it finished without error.
    bool execute();
    // Makes the statement ready to run again with new bindings.
    void reset();
    // Makes the statement ready to run again, keeping its bindings (and the memory they hold) for
    // a caller that binds every parameter anew before each run.
    void rewind();

    std::int64_t columnInt64(int column) const;
    std::optional<std::string> columnText(int column) const;

private:
    sqlite3_stmt* statement_ = nullptr;
};

class SqliteDatabase {
public:
    // Opens an existing database file for reading and writing; never creates one.
    explicit SqliteDatabase(const std::string& path);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    bool isOpen() const { return db_ != nullptr; }
    sqlite3* handle() const { return db_; }

    SqliteStatement prepare(std::string_view sql) const { return SqliteStatement(db_, sql); }
    // Runs SQL without parameters (transaction control, pragmas).
    bool execute(const char* sql);

private:
    sqlite3* db_ = nullptr;
};

}  // namespace zt
