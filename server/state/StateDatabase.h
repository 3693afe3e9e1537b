#pragma once
// One SQLite file of the server's state folder, opened (and created) for reading and writing, with
// every commit on the disk before it returns, so what a reply acknowledges survives `kill -9`.
// Callers serialise their use (each store holds its own lock).

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zt::server {

class StateStatement {
public:
    StateStatement(sqlite3* db, std::string_view sql);
    ~StateStatement();
    StateStatement(const StateStatement&) = delete;
    StateStatement& operator=(const StateStatement&) = delete;

    StateStatement& bind(int index, int64_t value);
    StateStatement& bind(int index, std::string_view text);
    // True while a row is ready.
    bool next();
    // Runs to the end; throws std::runtime_error on failure.
    void run();
    int64_t integer(int column) const;
    std::string text(int column) const;

private:
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

class StateDatabase {
public:
    // Throws std::runtime_error when the file cannot be opened.
    explicit StateDatabase(const std::filesystem::path& file);
    ~StateDatabase();
    StateDatabase(const StateDatabase&) = delete;
    StateDatabase& operator=(const StateDatabase&) = delete;

    // Runs SQL without parameters; throws std::runtime_error on failure.
    void execute(const char* sql);
    StateStatement prepare(std::string_view sql) { return StateStatement(db_, sql); }

    // Runs `work` in one transaction: all of it is on the disk, or none of it.
    template <class Work>
    void transaction(Work&& work) {
        execute("BEGIN IMMEDIATE");
        try {
            work();
            execute("COMMIT");
        } catch (...) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

private:
    sqlite3* db_ = nullptr;
};

}  // namespace zt::server
