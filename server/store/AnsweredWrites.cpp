#include "AnsweredWrites.h"

#include "Secrets.h"

namespace zt::server {

std::string writeRequest(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts) text.append(std::to_string(part.size())).append(":").append(part);
    return text;
}

AnsweredWrites::AnsweredWrites(StateStore& store, std::function<std::chrono::system_clock::time_point()> now)
    : store_(store), now_(std::move(now)) {
    store_.ensureSchema(
        "CREATE TABLE IF NOT EXISTS answered_writes(request_digest TEXT PRIMARY KEY, answer TEXT NOT NULL, "
        "made TEXT NOT NULL, answered_at INTEGER NOT NULL);"
        "CREATE INDEX IF NOT EXISTS answered_writes_time ON answered_writes(answered_at)");
}

std::int64_t AnsweredWrites::nowSeconds() const {
    return std::chrono::duration_cast<std::chrono::seconds>(now_().time_since_epoch()).count();
}

void AnsweredWrites::keep(StateStore::Connection& db, std::string_view request, const nlohmann::json& answer, const std::string& made) {
    const std::int64_t now = nowSeconds();
    db.run("DELETE FROM answered_writes WHERE answered_at <= ?", {now - kRepeatWindow.count()});
    db.run("INSERT OR REPLACE INTO answered_writes VALUES(?, ?, ?, ?)", {secretDigest(request), answer.dump(), made, now});
}

std::optional<AnsweredWrites::Kept> AnsweredWrites::find(StateStore::Connection& db, std::string_view request) const {
    auto rows = db.query("SELECT answer, made FROM answered_writes WHERE request_digest = ? AND answered_at > ?",
                         {secretDigest(request), nowSeconds() - kRepeatWindow.count()});
    if (rows.empty()) return std::nullopt;
    auto answer = nlohmann::json::parse(storeText(rows.front()[0]), nullptr, false);
    if (answer.is_discarded()) return std::nullopt;
    return Kept{std::move(answer), storeText(rows.front()[1])};
}

std::optional<AnsweredWrites::Kept> AnsweredWrites::find(std::string_view request) const {
    return store_.read([&](StateStore::Connection& db) { return find(db, request); });
}

void AnsweredWrites::forget(std::string_view request) {
    store_.transaction([&](StateStore::Connection& db) { db.run("DELETE FROM answered_writes WHERE request_digest = ?", {secretDigest(request)}); });
}

}  // namespace zt::server
