#pragma once
// The reference the store's writes are measured against: raw SQLite inserting the same rows into
// a copy of the template in one transaction with one prepared statement, at the store's durability
// setting, and the version row when one is given.

#include "services/GoodsTableDBHelper.h"

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace zt::bench {

inline void insertRowsWithRawSqlite(const std::filesystem::path& file, const std::vector<GoodsTableRow>& rows,
                                    std::optional<std::uint32_t> version = std::nullopt) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO tbl_goods(id, name, spell, code) VALUES(?, ?, ?, ?)", -1, &insert,
                       nullptr);
    for (const auto& row : rows) {
        sqlite3_bind_int64(insert, 1, row.id);
        sqlite3_bind_text(insert, 2, row.name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, row.spell.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, row.code.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    if (version) {
        sqlite3_stmt* setVersion = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO tbl_goods_version(version) VALUES(?)", -1, &setVersion, nullptr);
        sqlite3_bind_int64(setVersion, 1, *version);
        sqlite3_step(setVersion);
        sqlite3_finalize(setVersion);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

}  // namespace zt::bench
