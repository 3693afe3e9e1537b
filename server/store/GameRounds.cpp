/*
 * Keeps at most one open round per user in the orvantis_rounds table, keyed by user_id. start
 * writes in its own transaction, while find and end run on a connection the caller already holds
 * in a transaction. The round's file bytes are stored as lowercase hex made by hexOf and are
 * turned back into bytes by bytesOfHex when read.
 */
#include "GameRounds.h"

#include "Secrets.h"

namespace zt::server {

namespace {

// Reverses hexOf and accepts only lowercase digits, so uppercase or an odd length gives none. For
// example, "0aff" gives 0*16+10 = 10 and 15*16+15 = 255.
std::optional<std::string> bytesOfHex(const std::string& hex) {
    if (hex.size() % 2) return std::nullopt;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string bytes(hex.size() / 2, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int high = digit(hex[2 * i]), low = digit(hex[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes[i] = static_cast<char>(high * 16 + low);
    }
    return bytes;
}

}  // namespace

GameRounds::GameRounds(StateStore& store) : store_(store) {
    store_.ensureSchema(
        "CREATE TABLE IF NOT EXISTS orvantis_rounds(user_id INTEGER PRIMARY KEY, goods_id INTEGER, begin INTEGER, "
        "file TEXT, act TEXT)");
    // A store kept from before rounds were named by their act.
    store_.transaction([](StateStore::Connection& db) {
        // No row from the column listing means the column is absent, so the ALTER runs only once.
        if (!db.scalar("SELECT 1 FROM pragma_table_info('orvantis_rounds') WHERE name = 'act'"))
            db.run("ALTER TABLE orvantis_rounds ADD COLUMN act TEXT");
    });
}

void GameRounds::start(std::int64_t userId, const GameRound& round) {
    const std::string file = hexOf(reinterpret_cast<const unsigned char*>(round.file.data()), round.file.size());
    store_.transaction([&](StateStore::Connection& db) {
        // REPLACE on the user_id key drops the previous round, keeping one per user.
        db.run("INSERT OR REPLACE INTO orvantis_rounds (user_id, goods_id, begin, file, act) VALUES(?, ?, ?, ?, ?)",
               {userId, static_cast<std::int64_t>(round.goodsId), static_cast<std::int64_t>(round.begin), file, round.act});
    });
}

std::optional<GameRound> GameRounds::find(StateStore::Connection& db, std::int64_t userId) {
    auto rows = db.query("SELECT goods_id, begin, file, act FROM orvantis_rounds WHERE user_id = ?", {userId});
    if (rows.empty()) return std::nullopt;
    auto file = bytesOfHex(storeText(rows[0][2]));
    // A stored file that does not decode reads as no open round.
    if (!file) return std::nullopt;
    return GameRound{static_cast<std::uint32_t>(storeInteger(rows[0][0])), static_cast<std::uint32_t>(storeInteger(rows[0][1])),
                     std::move(*file), storeText(rows[0][3])};
}

void GameRounds::end(StateStore::Connection& db, std::int64_t userId) {
    db.run("DELETE FROM orvantis_rounds WHERE user_id = ?", {userId});
}

}  // namespace zt::server
