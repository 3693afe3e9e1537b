#include "AnsweredWrites.h"

#include "Secrets.h"
#include "services/ServiceCatalogue.h"

#include <algorithm>

namespace zt::server {

namespace {

// Only a digest names an act: a form's value stays its page's secret.
std::string actDigest(const WriteAct& act) { return secretDigest(writeRequest({act.who, act.identity})); }

}  // namespace

std::string writeRequest(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (std::string_view part : parts) text.append(std::to_string(part.size())).append(":").append(part);
    return text;
}

std::string requestAct(const HttpRequest& request) {
    const std::string_view act = request.header(kActHeader);
    const bool wellFormed = act.size() <= kMaxActIdentity && std::all_of(act.begin(), act.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_';
    });
    return wellFormed ? std::string(act) : std::string();
}

WriteAct memberAct(std::int64_t account, const HttpRequest& request) { return {"member " + std::to_string(account), requestAct(request)}; }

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

void AnsweredWrites::keep(StateStore::Connection& db, const WriteAct& act, const nlohmann::json& answer, const std::string& made) {
    if (act.identity.empty()) return;
    const std::int64_t now = nowSeconds();
    db.run("DELETE FROM answered_writes WHERE answered_at <= ?", {now - kRepeatWindow.count()});
    db.run("INSERT OR REPLACE INTO answered_writes VALUES(?, ?, ?, ?)", {actDigest(act), answer.dump(), made, now});
}

std::optional<AnsweredWrites::Kept> AnsweredWrites::find(StateStore::Connection& db, const WriteAct& act) const {
    if (act.identity.empty()) return std::nullopt;
    auto rows = db.query("SELECT answer, made FROM answered_writes WHERE request_digest = ? AND answered_at > ?",
                         {actDigest(act), nowSeconds() - kRepeatWindow.count()});
    if (rows.empty()) return std::nullopt;
    auto answer = nlohmann::json::parse(storeText(rows.front()[0]), nullptr, false);
    if (answer.is_discarded()) return std::nullopt;
    return Kept{std::move(answer), storeText(rows.front()[1])};
}

std::optional<AnsweredWrites::Kept> AnsweredWrites::find(const WriteAct& act) const {
    if (act.identity.empty()) return std::nullopt;
    return store_.read([&](StateStore::Connection& db) { return find(db, act); });
}

void AnsweredWrites::forget(const WriteAct& act) {
    if (act.identity.empty()) return;
    store_.transaction([&](StateStore::Connection& db) { db.run("DELETE FROM answered_writes WHERE request_digest = ?", {actDigest(act)}); });
}

}  // namespace zt::server
