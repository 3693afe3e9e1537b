/*
 * Wraps one SQLite connection and its prepared statements so each handle is released by its
 * owner's destructor; SqliteDatabase::prepare() hands out move-only SqliteStatement objects built
 * on the connection. Binding, stepping and resetting check for a null handle first, so a failed
 * open or prepare yields false or SQLITE_MISUSE instead of reaching SQLite.
 */
#include "services/SqliteDatabase.h"

#include <utility>

namespace zt {

namespace {
// Readers and the batch writer share the file; a busy database waits this long before failing.
constexpr int kBusyTimeoutMs = 5000;
}  // namespace

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) {
    if (!db) return;
    // On failure whatever was produced is finalized (finalizing null does nothing) and statement_
    // is left null, which isValid() reports.
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
    }
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)) {}

bool SqliteStatement::bind(int index, std::int64_t value) {
    return statement_ && sqlite3_bind_int64(statement_, index, value) == SQLITE_OK;
}

bool SqliteStatement::bind(int index, std::string_view text) {
    return statement_ &&
           sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) ==
               SQLITE_OK;
}

bool SqliteStatement::bindBorrowed(int index, std::string_view text) {
    return statement_ &&
           sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC) == SQLITE_OK;
}

int SqliteStatement::step() { return statement_ ? sqlite3_step(statement_) : SQLITE_MISUSE; }

bool SqliteStatement::execute() {
    int result;
    // Result rows are stepped over and discarded; any error code ends the loop and makes the
    // result false.
    while ((result = step()) == SQLITE_ROW) {
    }
    return result == SQLITE_DONE;
}

void SqliteStatement::reset() {
    if (!statement_) return;
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

void SqliteStatement::rewind() {
    if (statement_) sqlite3_reset(statement_);
}

std::int64_t SqliteStatement::columnInt64(int column) const { return sqlite3_column_int64(statement_, column); }

std::optional<std::string> SqliteStatement::columnText(int column) const {
    // A SQL NULL yields no text and so nullopt; the length is read after the text so it matches
    // the converted value, and embedded zero bytes are kept.
    const unsigned char* text = sqlite3_column_text(statement_, column);
    if (!text) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
}

SqliteDatabase::SqliteDatabase(const std::string& path) {
    // A failed open can still leave a handle that must be closed; with NOMUTEX SQLite does not
    // serialize the connection, so only one thread at a time may use it.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
}

SqliteDatabase::~SqliteDatabase() { sqlite3_close(db_); }

bool SqliteDatabase::execute(const char* sql) {
    return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

}  // namespace zt
