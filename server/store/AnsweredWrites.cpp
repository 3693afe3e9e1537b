#include "AnsweredWrites.h"

#include "Secrets.h"
#include "services/ServiceCatalogue.h"

#include <algorithm>
#include <vector>

namespace zt::server {

namespace {

// Only a digest names an act (a form's value stays its page's secret), and its sender.
std::string actDigest(const WriteAct& act) { return secretDigest(writeRequest({act.who, act.service, act.identity})); }
std::string senderDigest(const WriteAct& act) { return secretDigest(writeRequest({act.who})); }

std::int64_t keptBy(StateStore::Connection& db, const std::string& sender) {
    const auto kept = db.scalar("SELECT kept FROM answered_senders WHERE sender = ?", {sender});
    return kept ? storeInteger(*kept) : 0;
}

// The answers, found by act, by age and by sender, and the triggers that count them as they come
// and go however they go: made at the start, and made again when most of the store is let go of.
constexpr const char* kAnswersTable =
    "CREATE TABLE IF NOT EXISTS answered_writes(request_digest TEXT PRIMARY KEY, answer TEXT NOT NULL, "
    "made TEXT NOT NULL, answered_at INTEGER NOT NULL, sender TEXT NOT NULL DEFAULT '')";
constexpr const char* kAnswersByAge = "CREATE INDEX IF NOT EXISTS answered_writes_time ON answered_writes(answered_at)";
constexpr const char* kAnswersBySender = "CREATE INDEX IF NOT EXISTS answered_writes_sender ON answered_writes(sender)";
constexpr const char* kCountComing =
    "CREATE TRIGGER IF NOT EXISTS answered_writes_kept AFTER INSERT ON answered_writes BEGIN "
    "  INSERT INTO answered_senders(sender, kept) VALUES(NEW.sender, 1) ON CONFLICT(sender) DO UPDATE SET kept = kept + 1;"
    "  UPDATE answered_total SET kept = kept + 1;"
    "END";
constexpr const char* kCountGoing =
    "CREATE TRIGGER IF NOT EXISTS answered_writes_gone AFTER DELETE ON answered_writes BEGIN "
    "  DELETE FROM answered_senders WHERE sender = OLD.sender AND kept <= 1;"
    "  UPDATE answered_senders SET kept = kept - 1 WHERE sender = OLD.sender;"
    "  UPDATE answered_total SET kept = kept - 1;"
    "END";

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
    store_.ensureSchema(std::string(kAnswersTable) + ";" + kAnswersByAge);
    // A store from before answers were kept by sender: its rows count as nobody's, until they expire.
    store_.transaction([](StateStore::Connection& db) { db.addColumnIfMissing("answered_writes", "sender", "TEXT NOT NULL DEFAULT ''"); });
    store_.ensureSchema(kAnswersBySender);
    // What each sender keeps and what all keep, counted as rows come and go however they go, so
    // that a write finds whom to trim through an index and never counts the rows.
    store_.ensureSchema(
        std::string("CREATE TABLE IF NOT EXISTS answered_senders(sender TEXT PRIMARY KEY, kept INTEGER NOT NULL);"
                    "CREATE INDEX IF NOT EXISTS answered_senders_most ON answered_senders(kept);"
                    "CREATE TABLE IF NOT EXISTS answered_total(kept INTEGER NOT NULL);") +
        kCountComing + ";" + kCountGoing);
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
    if (!writer) return cutToBound(db);
    const std::int64_t kept = keptBy(db, *writer);
    if (kept > perSender) forgetOldest(db, *writer, kept - perSender);
    // A write keeps one answer: at most one is past the bound.
    if (storeInteger(db.scalar("SELECT kept FROM answered_total").value_or(std::int64_t{0})) <= inAll) return;
    const auto most = db.query("SELECT sender, kept FROM answered_senders ORDER BY kept DESC LIMIT 1");
    if (most.empty()) return;
    // Of the senders holding the most, the writer first: a flood of new senders holding one
    // each forgets its own answers, not those of a sender that holds as few and acted before.
    const bool writerHoldsAsMany = keptBy(db, *writer) >= storeInteger(most.front()[1]);
    forgetOldest(db, writerHoldsAsMany ? *writer : storeText(most.front()[0]), 1);
}

void AnsweredWrites::cutToBound(StateStore::Connection& db) {
    const auto inAll = static_cast<std::int64_t>(keptInAll_);
    const std::int64_t total = storeInteger(db.scalar("SELECT kept FROM answered_total").value_or(std::int64_t{0}));
    if (total <= inAll) return;
    // What taking the oldest of the sender holding the most, one at a time, would leave: every
    // sender cut to the highest level that keeps the store within the bound, and the room left
    // below the bound given to the newest of the answers one past that level.
    std::vector<std::int64_t> holds;
    for (const auto& row : db.query("SELECT kept FROM answered_senders ORDER BY kept DESC")) holds.push_back(storeInteger(row[0]));
    std::int64_t level = 0;
    std::int64_t keptBelow = 0;  // by the senders holding no more than `level`: all they hold
    size_t above = holds.size();  // the senders holding more than `level`: holds[0, above)
    std::int64_t within = 0;      // what all keep at `level`
    for (;;) {
        while (above > 0 && holds[above - 1] <= level) keptBelow += holds[--above];
        within = keptBelow + level * static_cast<std::int64_t>(above);
        if (above == 0) break;
        // The next level at which a sender stops being cut: the least any of those above holds.
        const std::int64_t next = holds[above - 1];
        if (keptBelow + next * static_cast<std::int64_t>(above) > inAll) {
            level += (inAll - within) / static_cast<std::int64_t>(above);
            within = keptBelow + level * static_cast<std::int64_t>(above);
            break;
        }
        level = next;
    }
    const std::vector<StoreValue> cut = {level, inAll - within};
    const std::string ranked =
        "WITH ranked AS (SELECT rowid AS id, ROW_NUMBER() OVER (PARTITION BY sender ORDER BY rowid DESC) AS newest "
        "FROM answered_writes) ";
    if (total - inAll <= inAll) {
        db.run("DELETE FROM answered_writes WHERE rowid IN (" + ranked + "SELECT id FROM ranked WHERE newest > ?1 + 1 UNION ALL "
               "SELECT id FROM (SELECT id FROM ranked WHERE newest = ?1 + 1 ORDER BY id DESC LIMIT -1 OFFSET ?2))",
               cut);
        return;
    }
    // Most of the store goes: it is made again with what stays, rather than let go of an answer at a
    // time, each touching every index and count.
    db.run("CREATE TEMP TABLE answers_staying AS SELECT rowid AS id, request_digest, answer, made, answered_at, sender "
           "FROM answered_writes WHERE rowid IN (" + ranked + "SELECT id FROM ranked WHERE newest <= ?1 UNION ALL "
           "SELECT id FROM (SELECT id FROM ranked WHERE newest = ?1 + 1 ORDER BY id DESC LIMIT ?2))",
           cut);
    db.run("DROP TABLE answered_writes");  // its indexes and triggers with it
    db.run("DELETE FROM answered_senders");
    db.run("UPDATE answered_total SET kept = 0");
    for (const char* made : {kAnswersTable, kAnswersByAge, kAnswersBySender, kCountComing, kCountGoing}) db.run(made);
    db.run("INSERT INTO answered_writes(rowid, request_digest, answer, made, answered_at, sender) "
           "SELECT * FROM answers_staying ORDER BY id");
    db.run("DROP TABLE answers_staying");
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
