#include "AnsweredWrites.h"

#include "Secrets.h"
#include "services/ServiceCatalogue.h"

#include <algorithm>

namespace zt::server {

namespace {

// Only a digest names an act (a form's value stays its page's secret), and its sender.
std::string actDigest(const WriteAct& act) { return secretDigest(writeRequest({act.who, act.service, act.identity})); }
std::string senderDigest(const WriteAct& act) { return secretDigest(writeRequest({act.who})); }

std::int64_t keptBy(StateStore::Connection& db, const std::string& sender) {
    const auto kept = db.scalar("SELECT kept FROM answered_senders WHERE sender = ?", {sender});
    return kept ? storeInteger(*kept) : 0;
}

// The newest row has the highest rowid.
void forgetOldest(StateStore::Connection& db, const std::string& sender, std::int64_t count) {
    db.run("DELETE FROM answered_writes WHERE rowid IN (SELECT rowid FROM answered_writes WHERE sender = ? ORDER BY rowid LIMIT ?)",
           {sender, count});
}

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

WriteAct memberAct(std::int64_t account, std::string service, std::string identity) {
    return {"member " + std::to_string(account), std::move(service), std::move(identity)};
}

WriteAct memberAct(std::int64_t account, std::string service, const HttpRequest& request) {
    return memberAct(account, std::move(service), requestAct(request));
}

AnsweredWrites::AnsweredWrites(StateStore& store, std::size_t keptInAll, std::function<std::chrono::system_clock::time_point()> now)
    : store_(store), keptInAll_(keptInAll), now_(std::move(now)) {
    store_.ensureSchema(
        "CREATE TABLE IF NOT EXISTS answered_writes(request_digest TEXT PRIMARY KEY, answer TEXT NOT NULL, "
        "made TEXT NOT NULL, answered_at INTEGER NOT NULL, sender TEXT NOT NULL DEFAULT '');"
        "CREATE INDEX IF NOT EXISTS answered_writes_time ON answered_writes(answered_at)");
    // A store from before answers were kept by sender: its rows count as nobody's, until they expire.
    store_.transaction([](StateStore::Connection& db) { db.addColumnIfMissing("answered_writes", "sender", "TEXT NOT NULL DEFAULT ''"); });
    store_.ensureSchema("CREATE INDEX IF NOT EXISTS answered_writes_sender ON answered_writes(sender)");
    // What each sender keeps and what all keep, counted as rows come and go however they go, so
    // that a write finds whom to trim through an index and never counts the rows.
    store_.ensureSchema(
        "CREATE TABLE IF NOT EXISTS answered_senders(sender TEXT PRIMARY KEY, kept INTEGER NOT NULL);"
        "CREATE INDEX IF NOT EXISTS answered_senders_most ON answered_senders(kept);"
        "CREATE TABLE IF NOT EXISTS answered_total(kept INTEGER NOT NULL);"
        "CREATE TRIGGER IF NOT EXISTS answered_writes_kept AFTER INSERT ON answered_writes BEGIN "
        "  INSERT INTO answered_senders(sender, kept) VALUES(NEW.sender, 1) ON CONFLICT(sender) DO UPDATE SET kept = kept + 1;"
        "  UPDATE answered_total SET kept = kept + 1;"
        "END;"
        "CREATE TRIGGER IF NOT EXISTS answered_writes_gone AFTER DELETE ON answered_writes BEGIN "
        "  DELETE FROM answered_senders WHERE sender = OLD.sender AND kept <= 1;"
        "  UPDATE answered_senders SET kept = kept - 1 WHERE sender = OLD.sender;"
        "  UPDATE answered_total SET kept = kept - 1;"
        "END");
    store_.transaction([&](StateStore::Connection& db) {
        // A store from before the counts: they are made once from its rows.
        if (!db.scalar("SELECT kept FROM answered_total")) {
            db.run("DELETE FROM answered_senders");
            db.run("INSERT INTO answered_senders(sender, kept) SELECT sender, COUNT(*) FROM answered_writes GROUP BY sender");
            db.run("INSERT INTO answered_total(kept) SELECT COUNT(*) FROM answered_writes");
        }
        // A bound smaller than the last run's.
        trim(db, std::nullopt);
    });
}

AnsweredWrites::Try::Try(AnsweredWrites& writes, const WriteAct& act) : writes_(writes) {
    if (act.identity.empty()) return;
    digest_ = actDigest(act);
    {
        std::unique_lock lock(writes_.turnsMutex_);
        writes_.turnOver_.wait(lock, [&] { return !writes_.inTurn_.contains(digest_); });
        writes_.inTurn_.insert(digest_);
    }
    try {
        taken_ = writes_.find(digest_);
    } catch (...) {
        std::lock_guard lock(writes_.turnsMutex_);
        writes_.inTurn_.erase(digest_);
        writes_.turnOver_.notify_all();
        throw;
    }
}

AnsweredWrites::Try::~Try() {
    if (digest_.empty()) return;
    std::lock_guard lock(writes_.turnsMutex_);
    writes_.inTurn_.erase(digest_);
    writes_.turnOver_.notify_all();
}

nlohmann::json AnsweredWrites::answer(const WriteAct& act, const std::function<nlohmann::json()>& write) {
    const Try attempt = tryOf(act);
    if (attempt.taken()) return attempt.taken()->answer;
    return write();
}

std::int64_t AnsweredWrites::nowSeconds() const {
    return std::chrono::duration_cast<std::chrono::seconds>(now_().time_since_epoch()).count();
}

void AnsweredWrites::keep(StateStore::Connection& db, const WriteAct& act, const nlohmann::json& answer, const std::string& made) {
    if (act.identity.empty()) return;
    const std::int64_t now = nowSeconds();
    const std::string sender = senderDigest(act);
    db.run("DELETE FROM answered_writes WHERE answered_at <= ?", {now - kRepeatWindow.count()});
    // Deleted, not replaced, so that the counts see the row go (a replacement fires no trigger).
    const std::string digest = actDigest(act);
    db.run("DELETE FROM answered_writes WHERE request_digest = ?", {digest});
    db.run("INSERT INTO answered_writes(request_digest, answer, made, answered_at, sender) VALUES(?, ?, ?, ?, ?)",
           {digest, answer.dump(), made, now, sender});
    trim(db, sender);
}

void AnsweredWrites::trim(StateStore::Connection& db, const std::optional<std::string>& writer) {
    const auto perSender = static_cast<std::int64_t>(kKeptPerSender), inAll = static_cast<std::int64_t>(keptInAll_);
    if (writer) {
        const std::int64_t kept = keptBy(db, *writer);
        if (kept > perSender) forgetOldest(db, *writer, kept - perSender);
    }
    while (storeInteger(db.scalar("SELECT kept FROM answered_total").value_or(std::int64_t{0})) > inAll) {
        const auto most = db.query("SELECT sender, kept FROM answered_senders ORDER BY kept DESC LIMIT 1");
        if (most.empty()) return;
        // Of the senders holding the most, the writer first: a flood of new senders holding one
        // each forgets its own answers, not those of a sender that holds as few and acted before.
        const bool writerHoldsAsMany = writer && keptBy(db, *writer) >= storeInteger(most.front()[1]);
        forgetOldest(db, writerHoldsAsMany ? *writer : storeText(most.front()[0]), 1);
    }
}

std::optional<AnsweredWrites::Kept> AnsweredWrites::find(const std::string& digest) const {
    auto rows = store_.read([&](StateStore::Connection& db) {
        return db.query("SELECT answer, made FROM answered_writes WHERE request_digest = ? AND answered_at > ?",
                        {digest, nowSeconds() - kRepeatWindow.count()});
    });
    if (rows.empty()) return std::nullopt;
    auto answer = nlohmann::json::parse(storeText(rows.front()[0]), nullptr, false);
    if (answer.is_discarded()) return std::nullopt;
    return Kept{std::move(answer), storeText(rows.front()[1])};
}

void AnsweredWrites::forget(const WriteAct& act) {
    if (act.identity.empty()) return;
    store_.transaction([&](StateStore::Connection& db) { db.run("DELETE FROM answered_writes WHERE request_digest = ?", {actDigest(act)}); });
}

}  // namespace zt::server
