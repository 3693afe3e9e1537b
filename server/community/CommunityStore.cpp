#include "CommunityStore.h"

#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <stdexcept>

namespace zt::server {

namespace {

// A prepared statement that finalizes itself.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("community store: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, int64_t value) {
        sqlite3_bind_int64(statement_, index, value);
        return *this;
    }
    Statement& bind(int index, const std::string& value) {
        sqlite3_bind_text(statement_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        return *this;
    }
    bool step() {
        int result = sqlite3_step(statement_);
        if (result != SQLITE_ROW && result != SQLITE_DONE)
            throw std::runtime_error(std::string("community store: ") + sqlite3_errmsg(sqlite3_db_handle(statement_)));
        return result == SQLITE_ROW;
    }
    int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
    std::string text(int column) const {
        const unsigned char* value = sqlite3_column_text(statement_, column);
        return value ? std::string(reinterpret_cast<const char*>(value), sqlite3_column_bytes(statement_, column)) : "";
    }

private:
    sqlite3_stmt* statement_ = nullptr;
};

constexpr const char* kCommentColumns =
    "idx, code, user_id, user_name, text, reply_to, dst_user_id, dst_user_name, created_at";

StoredComment readComment(const Statement& row) {
    StoredComment comment;
    comment.idx = row.integer(0);
    comment.code = static_cast<uint32_t>(row.integer(1));
    comment.userId = row.integer(2);
    comment.userName = row.text(3);
    comment.text = row.text(4);
    comment.replyTo = row.integer(5);
    comment.dstUserId = row.integer(6);
    comment.dstUserName = row.text(7);
    comment.createdAt = row.integer(8);
    return comment;
}

}  // namespace

CommunityStore::CommunityStore(const std::filesystem::path& file) {
    std::string name = file.empty() ? ":memory:" : file.string();
    if (sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
        SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error("community store: cannot open " + name + ": " + message);
    }
    sqlite3_busy_timeout(db_, 5000);
    execute("PRAGMA journal_mode=WAL");
    execute("PRAGMA synchronous=FULL");
    execute("CREATE TABLE IF NOT EXISTS community_comments (idx INTEGER PRIMARY KEY, code INTEGER NOT NULL, "
            "user_id INTEGER NOT NULL, user_name TEXT NOT NULL, text TEXT NOT NULL, reply_to INTEGER NOT NULL, "
            "dst_user_id INTEGER NOT NULL, dst_user_name TEXT NOT NULL, created_at INTEGER NOT NULL)");
    execute("CREATE INDEX IF NOT EXISTS community_comments_code ON community_comments(code, reply_to)");
    execute("CREATE TABLE IF NOT EXISTS community_praises (code INTEGER NOT NULL, user_id INTEGER NOT NULL, "
            "PRIMARY KEY (code, user_id))");
    execute("CREATE TABLE IF NOT EXISTS community_follows (code INTEGER NOT NULL, user_id INTEGER NOT NULL, "
            "PRIMARY KEY (code, user_id))");
}

CommunityStore::~CommunityStore() { sqlite3_close(db_); }

void CommunityStore::execute(const char* sql) const {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("community store: " + message);
    }
}

int64_t CommunityStore::addComment(const StoredComment& comment) {
    std::lock_guard lock(mutex_);
    Statement last(db_, "SELECT COALESCE(MAX(idx), 0) FROM community_comments");
    last.step();
    int64_t idx = std::max(last.integer(0) + 1, kFirstStoredIdx);
    int64_t now = comment.createdAt != 0 ? comment.createdAt
                                         : std::chrono::duration_cast<std::chrono::seconds>(
                                               std::chrono::system_clock::now().time_since_epoch())
                                               .count();
    Statement insert(db_, "INSERT INTO community_comments (idx, code, user_id, user_name, text, reply_to, dst_user_id, "
                          "dst_user_name, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, idx).bind(2, comment.code).bind(3, comment.userId).bind(4, comment.userName).bind(5, comment.text);
    insert.bind(6, comment.replyTo).bind(7, comment.dstUserId).bind(8, comment.dstUserName).bind(9, now);
    insert.step();
    return idx;
}

std::optional<StoredComment> CommunityStore::comment(int64_t idx) const {
    std::lock_guard lock(mutex_);
    Statement select(db_, (std::string("SELECT ") + kCommentColumns + " FROM community_comments WHERE idx = ?").c_str());
    select.bind(1, idx);
    if (!select.step()) return std::nullopt;
    return readComment(select);
}

bool CommunityStore::deleteComment(int64_t idx) {
    std::lock_guard lock(mutex_);
    Statement remove(db_, "DELETE FROM community_comments WHERE idx = ? OR reply_to = ?");
    remove.bind(1, idx).bind(2, idx).step();
    return sqlite3_changes(db_) > 0;
}

std::vector<StoredComment> CommunityStore::comments(uint32_t code) const {
    std::lock_guard lock(mutex_);
    Statement select(db_, (std::string("SELECT ") + kCommentColumns +
                           " FROM community_comments WHERE code = ? AND reply_to = 0 ORDER BY idx DESC")
                              .c_str());
    select.bind(1, code);
    std::vector<StoredComment> found;
    while (select.step()) found.push_back(readComment(select));
    return found;
}

std::vector<StoredComment> CommunityStore::replies(int64_t commentIdx) const {
    std::lock_guard lock(mutex_);
    Statement select(
        db_, (std::string("SELECT ") + kCommentColumns + " FROM community_comments WHERE reply_to = ? ORDER BY idx").c_str());
    select.bind(1, commentIdx);
    std::vector<StoredComment> found;
    while (select.step()) found.push_back(readComment(select));
    return found;
}

int64_t CommunityStore::replyCount(int64_t commentIdx) const {
    std::lock_guard lock(mutex_);
    Statement count(db_, "SELECT COUNT(*) FROM community_comments WHERE reply_to = ?");
    count.bind(1, commentIdx).step();
    return count.integer(0);
}

bool CommunityStore::addPraise(uint32_t code, int64_t userId) {
    std::lock_guard lock(mutex_);
    Statement insert(db_, "INSERT OR IGNORE INTO community_praises (code, user_id) VALUES (?, ?)");
    insert.bind(1, code).bind(2, userId).step();
    return sqlite3_changes(db_) > 0;
}

int64_t CommunityStore::praiseCount(uint32_t code) const {
    std::lock_guard lock(mutex_);
    Statement count(db_, "SELECT COUNT(*) FROM community_praises WHERE code = ?");
    count.bind(1, code).step();
    return count.integer(0);
}

bool CommunityStore::hasPraised(uint32_t code, int64_t userId) const {
    std::lock_guard lock(mutex_);
    Statement select(db_, "SELECT 1 FROM community_praises WHERE code = ? AND user_id = ?");
    select.bind(1, code).bind(2, userId);
    return select.step();
}

bool CommunityStore::addFollow(uint32_t code, int64_t userId) {
    std::lock_guard lock(mutex_);
    Statement insert(db_, "INSERT OR IGNORE INTO community_follows (code, user_id) VALUES (?, ?)");
    insert.bind(1, code).bind(2, userId).step();
    return sqlite3_changes(db_) > 0;
}

bool CommunityStore::removeFollow(uint32_t code, int64_t userId) {
    std::lock_guard lock(mutex_);
    Statement remove(db_, "DELETE FROM community_follows WHERE code = ? AND user_id = ?");
    remove.bind(1, code).bind(2, userId).step();
    return sqlite3_changes(db_) > 0;
}

int64_t CommunityStore::followerCount(uint32_t code) const {
    std::lock_guard lock(mutex_);
    Statement count(db_, "SELECT COUNT(*) FROM community_follows WHERE code = ?");
    count.bind(1, code).step();
    return count.integer(0);
}

std::vector<uint32_t> CommunityStore::followed(int64_t userId) const {
    std::lock_guard lock(mutex_);
    Statement select(db_, "SELECT code FROM community_follows WHERE user_id = ? ORDER BY code");
    select.bind(1, userId);
    std::vector<uint32_t> codes;
    while (select.step()) codes.push_back(static_cast<uint32_t>(select.integer(0)));
    return codes;
}

}  // namespace zt::server
