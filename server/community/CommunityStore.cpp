/*
 * Keeps the community's comments, replies, praises, follows and per-member post records in SQLite
 * tables of the state store, and every public method runs its SQL through the store's `with` or
 * `read` callbacks. The constructor creates the schema and, once, the triggers that keep each
 * portfolio's comment total, so a page reads a stored total instead of counting rows. Ids come
 * from insertComment, which addComment and postComment both call inside their own transaction;
 * postComment checks the author's minute and day counts first. Deleting a stored comment also
 * deletes its replies, while seeded entries have no rows and are hidden by their id in
 * community_removed.
 */
#include "CommunityStore.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace zt::server {

namespace {

// community_last_idx holds one row, since its CHECK forces the id to 0, with the highest comment
// id ever given. community_posts records only a member's post times, apart from the comments, so
// deleting a comment does not give its quota back.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS community_comments(
  idx INTEGER PRIMARY KEY,
  code INTEGER NOT NULL,
  user_id INTEGER NOT NULL,
  user_name TEXT NOT NULL,
  text TEXT NOT NULL,
  reply_to INTEGER NOT NULL,
  dst_user_id INTEGER NOT NULL,
  dst_user_name TEXT NOT NULL,
  created_at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS community_comments_code ON community_comments(code, reply_to);
CREATE INDEX IF NOT EXISTS community_comments_reply ON community_comments(reply_to);
CREATE TABLE IF NOT EXISTS community_comment_totals(code INTEGER PRIMARY KEY, comments INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS community_posts(user_id INTEGER NOT NULL, posted_at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS community_posts_user ON community_posts(user_id, posted_at);
CREATE TABLE IF NOT EXISTS community_removed(idx INTEGER PRIMARY KEY);
CREATE TABLE IF NOT EXISTS community_last_idx(id INTEGER PRIMARY KEY CHECK (id = 0), idx INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS community_praises(code INTEGER NOT NULL, user_id INTEGER NOT NULL, PRIMARY KEY (code, user_id));
CREATE TABLE IF NOT EXISTS community_follows(code INTEGER NOT NULL, user_id INTEGER NOT NULL, PRIMARY KEY (code, user_id));
)";

// A portfolio's number of comments follows every insert and delete, however made, so that a page
// need not count them. A store from before the triggers is counted once when they are added.
constexpr const char* kTotalsKept = "SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = 'community_comment_added'";
// Counts only top-level comments (reply_to = 0) per portfolio, and INSERT OR REPLACE overwrites
// any totals already there. A portfolio without comments gets no row, which commentPage reads as
// 0.
constexpr const char* kTotalsFromRows =
    "INSERT OR REPLACE INTO community_comment_totals"
    " SELECT code, COUNT(*) FROM community_comments WHERE reply_to = 0 GROUP BY code";
// Only top-level comments change the total: replies fire neither trigger.
constexpr const char* kCountAdded = R"(
CREATE TRIGGER IF NOT EXISTS community_comment_added AFTER INSERT ON community_comments WHEN NEW.reply_to = 0 BEGIN
  INSERT INTO community_comment_totals VALUES(NEW.code, 1) ON CONFLICT(code) DO UPDATE SET comments = comments + 1;
END)";
// Only updates an existing row, so a portfolio that has no totals row keeps none.
constexpr const char* kCountRemoved = R"(
CREATE TRIGGER IF NOT EXISTS community_comment_removed AFTER DELETE ON community_comments WHEN OLD.reply_to = 0 BEGIN
  UPDATE community_comment_totals SET comments = comments - 1 WHERE code = OLD.code;
END)";

// The trailing space lets comment() and replies() append their WHERE clause directly, and the
// column order is the one commentOf reads by position.
const std::string kCommentColumns =
    "SELECT idx, code, user_id, user_name, text, reply_to, dst_user_id, dst_user_name, created_at FROM community_comments ";

// A page: the portfolio's comments from the newest down, through the (code, reply_to) index whose
// last column is the id, each with a count of its replies through the reply_to index.
const std::string kPageOfComments =
    "SELECT c.idx, c.code, c.user_id, c.user_name, c.text, c.reply_to, c.dst_user_id, c.dst_user_name, c.created_at,"
    " (SELECT COUNT(*) FROM community_comments r WHERE r.reply_to = c.idx)"
    " FROM community_comments c WHERE c.code = ? AND c.reply_to = 0 AND c.idx < ? ORDER BY c.idx DESC LIMIT ?";

// Used only for a comment that arrives with createdAt 0.
int64_t nowInSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Columns are read by position in kCommentColumns order; kPageOfComments adds a tenth column, the
// reply count, which commentPage reads itself. userName and dstUserName stay empty.
StoredComment commentOf(const StoreRow& row) {
    StoredComment comment;
    comment.idx = storeInteger(row[0]);
    comment.code = static_cast<uint32_t>(storeInteger(row[1]));
    comment.userId = storeInteger(row[2]);
    // user_name and dst_user_name (row[3], row[7]) hold what older versions stored: a name as it was
    // then, perhaps a login name. Names are looked up when read, so these are never shown.
    comment.text = storeText(row[4]);
    comment.replyTo = storeInteger(row[5]);
    comment.dstUserId = storeInteger(row[6]);
    comment.createdAt = storeInteger(row[8]);
    return comment;
}

std::vector<StoredComment> commentsOf(const std::vector<StoreRow>& rows) {
    std::vector<StoredComment> comments;
    for (const auto& row : rows) comments.push_back(commentOf(row));
    return comments;
}

}  // namespace

// The check, the first count and both triggers run in one transaction, so no comment can be
// inserted between the count and the triggers and be missed. Only the "added" trigger is looked
// for; once it exists, nothing here runs again.
CommunityStore::CommunityStore(StateStore& store) : store_(store) {
    store_.ensureSchema(kSchema);
    store_.transaction([](StateStore::Connection& db) {
        if (!db.query(kTotalsKept).empty()) return;
        db.run(kTotalsFromRows);
        db.run(kCountAdded);
        db.run(kCountRemoved);
    });
}

// Both lookups fall back to 0, so on an empty store the first id is kFirstStoredIdx.
int64_t CommunityStore::insertComment(StateStore::Connection& db, const StoredComment& comment) {
    // The highest id ever given, not the highest still stored: a deleted comment's id is never
    // given again, so a screen that still shows it cannot reply under someone else's comment.
    int64_t last = storeInteger(db.scalar("SELECT MAX(COALESCE((SELECT MAX(idx) FROM community_comments), 0),"
                                          " COALESCE((SELECT idx FROM community_last_idx WHERE id = 0), 0))")
                                    .value_or(int64_t{0}));
    // Example: the largest stored idx is 100000005 and last_idx is 100000007 (two comments
    // deleted), so last = 100000007 and the new idx is 100000008.
    int64_t idx = std::max(last + 1, kFirstStoredIdx);
    // Written before the insert, so the id stays recorded after its comment is deleted.
    db.run("INSERT OR REPLACE INTO community_last_idx VALUES(0, ?)", {idx});
    db.run("INSERT INTO community_comments VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)",
           {idx, int64_t{comment.code}, comment.userId, std::string(), comment.text, comment.replyTo, comment.dstUserId,
            std::string(), comment.createdAt != 0 ? comment.createdAt : nowInSeconds()});
    return idx;
}

int64_t CommunityStore::addComment(const StoredComment& comment) {
    return store_.with([&](StateStore::Connection& db) { return insertComment(db, comment); });
}

// The day is checked before the minute, so a member over both limits gets DayFull.
PostOutcome CommunityStore::postComment(const StoredComment& comment, const PostingQuota& quota, const PostAdded& added) {
    const int64_t at = comment.createdAt;
    // Counted and written in one transaction: two posts at once cannot both take the last place.
    return store_.with([&](StateStore::Connection& db) {
        auto postedSince = [&](int64_t since) {
            return static_cast<size_t>(storeInteger(
                db.scalar("SELECT COUNT(*) FROM community_posts WHERE user_id = ? AND posted_at > ?", {comment.userId, since})
                    .value_or(int64_t{0})));
        };
        if (postedSince(quota.dayStart - 1) >= quota.perDay) return PostOutcome::DayFull;
        // Example: with perMinute 10 and at = 1000, this counts posts after 940; with 10 already
        // there, the post is refused and nothing is written.
        if (postedSince(at - 60) >= quota.perMinute) return PostOutcome::MinuteFull;
        // Only the current day's posts are ever counted.
        db.run("DELETE FROM community_posts WHERE user_id = ? AND posted_at < ?", {comment.userId, std::min(quota.dayStart, at - 60)});
        db.run("INSERT INTO community_posts VALUES(?, ?)", {comment.userId, at});
        const int64_t idx = insertComment(db, comment);
        // Runs only when the comment was added, after its insert and in the same transaction, so
        // its writes commit together with the comment.
        if (added) added(db, idx);
        return PostOutcome::Added;
    });
}

// Finds stored rows only; a seeded entry has no row and gives none.
std::optional<StoredComment> CommunityStore::comment(int64_t idx) const {
    auto rows = store_.with([&](StateStore::Connection& db) { return db.query(kCommentColumns + "WHERE idx = ?", {idx}); });
    if (rows.empty()) return std::nullopt;
    return commentOf(rows.front());
}

// One statement removes the comment and every direct reply to it; the "removed" trigger lowers the
// total only for the top-level row. alsoInside runs even when no row matched, and the result says
// whether any row went.
bool CommunityStore::deleteComment(int64_t idx, const InTransaction& alsoInside) {
    return store_.with([&](StateStore::Connection& db) {
        const bool deleted = db.run("DELETE FROM community_comments WHERE idx = ? OR reply_to = ?", {idx, idx}) > 0;
        if (alsoInside) alsoInside(db);
        return deleted;
    });
}

CommentPage CommunityStore::commentPage(uint32_t code, int64_t before, size_t size) const {
    // 0 becomes the largest int64 so that the first page starts at the newest comment; a later
    // page passes the idx of the last row it received.
    const int64_t below = before != 0 ? before : std::numeric_limits<int64_t>::max();
    return store_.read([&](StateStore::Connection& db) {
        CommentPage page;
        // Rows come newest first because the query orders by idx descending, and each carries its
        // stored reply count in column 9.
        for (const auto& row : db.query(kPageOfComments, {int64_t{code}, below, static_cast<int64_t>(size)}))
            page.rows.push_back({commentOf(row), storeInteger(row[9])});
        // Read in the same callback as the rows, from the totals that the triggers keep.
        page.total = storeInteger(
            db.scalar("SELECT comments FROM community_comment_totals WHERE code = ?", {int64_t{code}}).value_or(int64_t{0}));
        return page;
    });
}

// Ordered by idx, which rises with each insert, so the oldest reply comes first. Only direct
// replies to commentIdx are matched.
std::vector<StoredComment> CommunityStore::replies(int64_t commentIdx) const {
    return commentsOf(store_.read([&](StateStore::Connection& db) {
        return db.query(kCommentColumns + "WHERE reply_to = ? ORDER BY idx", {commentIdx});
    }));
}

// Counts stored replies only; seeded replies are not in this table.
int64_t CommunityStore::replyCount(int64_t commentIdx) const {
    return store_.read([&](StateStore::Connection& db) {
        return storeInteger(db.scalar("SELECT COUNT(*) FROM community_comments WHERE reply_to = ?", {commentIdx}).value_or(int64_t{0}));
    });
}

void CommunityStore::markRemoved(int64_t idx, const InTransaction& alsoInside) {
    store_.with([&](StateStore::Connection& db) {
        // OR IGNORE makes a repeated removal a no-op, and alsoInside still runs.
        db.run("INSERT OR IGNORE INTO community_removed VALUES(?)", {idx});
        if (alsoInside) alsoInside(db);
        return 0;
    });
}

std::set<int64_t> CommunityStore::removedBetween(int64_t first, int64_t last) const {
    auto rows = store_.with([&](StateStore::Connection& db) {
        // BETWEEN includes both first and last.
        return db.query("SELECT idx FROM community_removed WHERE idx BETWEEN ? AND ?", {first, last});
    });
    std::set<int64_t> removed;
    for (const auto& row : rows) removed.insert(storeInteger(row[0]));
    return removed;
}

int64_t CommunityStore::removedCount(int64_t first, int64_t last) const {
    return store_.read([&](StateStore::Connection& db) {
        return storeInteger(
            db.scalar("SELECT COUNT(*) FROM community_removed WHERE idx BETWEEN ? AND ?", {first, last}).value_or(int64_t{0}));
    });
}

bool CommunityStore::addPraise(uint32_t code, int64_t userId) {
    return store_.with([&](StateStore::Connection& db) {
        // True only when a row was inserted: the (code, user_id) primary key makes a second praise
        // by the same member a no-op.
        return db.run("INSERT OR IGNORE INTO community_praises VALUES(?, ?)", {int64_t{code}, userId}) > 0;
    });
}

int64_t CommunityStore::praiseCount(uint32_t code) const {
    return store_.with([&](StateStore::Connection& db) {
        return storeInteger(db.scalar("SELECT COUNT(*) FROM community_praises WHERE code = ?", {int64_t{code}}).value_or(int64_t{0}));
    });
}

bool CommunityStore::hasPraised(uint32_t code, int64_t userId) const {
    return store_.with([&](StateStore::Connection& db) {
        return !db.query("SELECT 1 FROM community_praises WHERE code = ? AND user_id = ?", {int64_t{code}, userId}).empty();
    });
}

bool CommunityStore::addFollow(uint32_t code, int64_t userId) {
    return store_.with([&](StateStore::Connection& db) {
        // Like addPraise: a repeat follow inserts nothing and returns false.
        return db.run("INSERT OR IGNORE INTO community_follows VALUES(?, ?)", {int64_t{code}, userId}) > 0;
    });
}

bool CommunityStore::removeFollow(uint32_t code, int64_t userId) {
    return store_.with([&](StateStore::Connection& db) {
        // False when the member did not follow the portfolio.
        return db.run("DELETE FROM community_follows WHERE code = ? AND user_id = ?", {int64_t{code}, userId}) > 0;
    });
}

int64_t CommunityStore::followerCount(uint32_t code) const {
    return store_.with([&](StateStore::Connection& db) {
        return storeInteger(db.scalar("SELECT COUNT(*) FROM community_follows WHERE code = ?", {int64_t{code}}).value_or(int64_t{0}));
    });
}

std::vector<uint32_t> CommunityStore::followed(int64_t userId) const {
    auto rows = store_.with([&](StateStore::Connection& db) {
        // Portfolio codes come back in ascending order, and an empty list means the member follows
        // none.
        return db.query("SELECT code FROM community_follows WHERE user_id = ? ORDER BY code", {userId});
    });
    std::vector<uint32_t> codes;
    for (const auto& row : rows) codes.push_back(static_cast<uint32_t>(storeInteger(row[0])));
    return codes;
}

}  // namespace zt::server
