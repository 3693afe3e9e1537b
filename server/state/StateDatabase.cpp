/*
 * Wraps one SQLite connection. StateDatabase opens the file and sets its journal, and
 * StateStatement compiles one statement on that connection, binds values, steps through rows,
 * reads columns and finalises itself when destroyed. A statement is used in order: construct,
 * bind, then next() or run(), reading columns while next() is true. Every SQLite failure becomes a
 * std::runtime_error carrying SQLite's own message.
 */
#include "StateDatabase.h"

#include <stdexcept>

namespace zt::server {

namespace {

// `db` may be null; the message then reads "no database" instead of SQLite's.
[[noreturn]] void fail(sqlite3* db, const char* what) {
    throw std::runtime_error(std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}

}  // namespace

StateStatement::StateStatement(sqlite3* db, std::string_view sql) : db_(db) {
    // The explicit length lets `sql` lack a terminating zero, and only its first statement is
    // compiled.
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr) != SQLITE_OK)
        fail(db, "prepare");
}

StateStatement::~StateStatement() { sqlite3_finalize(statement_); }

StateStatement& StateStatement::bind(int index, int64_t value) {
    if (sqlite3_bind_int64(statement_, index, value) != SQLITE_OK) fail(db_, "bind");
    return *this;
}

StateStatement& StateStatement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT has SQLite copy the text, so `text` need not outlive the bind.
    if (sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        fail(db_, "bind");
    return *this;
}

bool StateStatement::next() {
    int status = sqlite3_step(statement_);
    if (status == SQLITE_ROW) return true;
    // Any other status, such as a busy or constraint error, throws instead of reading as the end.
    if (status != SQLITE_DONE) fail(db_, "step");
    return false;
}

void StateStatement::run() {
    while (next()) {
    }
}

int64_t StateStatement::integer(int column) const { return sqlite3_column_int64(statement_, column); }

std::string StateStatement::text(int column) const {
    auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    // A NULL column gives a null pointer and so an empty string, and the byte count keeps embedded
    // zeros.
    return bytes ? std::string(bytes, static_cast<size_t>(sqlite3_column_bytes(statement_, column))) : std::string();
}

StateDatabase::StateDatabase(const std::filesystem::path& file) {
    std::error_code ignored;
    std::filesystem::create_directories(file.parent_path(), ignored);
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
        SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("open " + file.string() + ": " + message);
    }
    // A locked database is retried for up to 5000 ms before a call fails as busy.
    sqlite3_busy_timeout(db_, 5000);
    // WAL with full syncs: a commit is on the disk when it returns, and a killed server finds it.
    execute("PRAGMA journal_mode=WAL");
    execute("PRAGMA synchronous=FULL");
}

StateDatabase::~StateDatabase() { sqlite3_close(db_); }

void StateDatabase::execute(const char* sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : "error";
        sqlite3_free(message);
        throw std::runtime_error(text);
    }
}

}  // namespace zt::server
