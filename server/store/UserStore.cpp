/*
 * Keeps member accounts, password records, login tokens, device keys and QQ sign-in data in tables
 * of a StateStore, writing through transaction() or with() and reading through read(). A client
 * proves a password with loginDigest, the MD5 hex of the name joined to the MD5 hex of the
 * password, and the store keeps only a salted PBKDF2-SHA256 record of that digest. Tokens, device
 * keys and QQ access values go back to the caller in the clear but are stored only as secretDigest
 * values. A token stays valid while it is younger than the policy's lifetime and its generation
 * equals the user's password_generation. Renewal links an old row to its successor through
 * renewed_to and renewed_from.
 */
#include "UserStore.h"

#include "Secrets.h"

#include <openssl/evp.h>
#include <openssl/md5.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace zt::server {

namespace {

// Each table is made only when missing, with the newest columns, so on a fresh store addNewColumns
// finds every column already there. password_hash may be NULL, as it is for the QQ users that
// seed() inserts with type 100.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS users(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_name TEXT NOT NULL UNIQUE,
  nick TEXT NOT NULL DEFAULT '',
  head_id INTEGER NOT NULL DEFAULT 0,
  type INTEGER NOT NULL,
  password_hash TEXT,
  seeded INTEGER NOT NULL DEFAULT 0,
  password_generation INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS login_tokens(
  token_digest TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  issued_at INTEGER NOT NULL,
  generation INTEGER NOT NULL DEFAULT 0,
  device_digest TEXT NOT NULL DEFAULT '',
  renewed_to TEXT NOT NULL DEFAULT '',
  renewal_salt TEXT NOT NULL DEFAULT '',
  renewed_from TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS login_tokens_user ON login_tokens(user_id);
CREATE TABLE IF NOT EXISTS device_keys(
  key_digest TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id),
  used_at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS device_keys_user ON device_keys(user_id);
CREATE TABLE IF NOT EXISTS qq_access(
  access_digest TEXT PRIMARY KEY,
  open_id TEXT NOT NULL,
  issued_at INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS qq_logins(
  number TEXT PRIMARY KEY,
  open_id TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL);
)";

// Tables of a store from before secrets were kept as digests: their tokens held in the clear are
// dropped (their holders log in again).
void dropClearSecrets(StateStore& store) {
    store.transaction([](StateStore::Connection& db) {
        auto hasColumn = [&](const char* table, const char* column) {
            for (const auto& row : db.query(std::string("PRAGMA table_info(") + table + ")"))
                if (storeText(row[1]) == column) return true;
            return false;
        };
        // This runs before ensureSchema, so kSchema makes the dropped table again in its current
        // form in the same start.
        if (hasColumn("login_tokens", "token")) db.run("DROP TABLE login_tokens");
        if (hasColumn("qq_access", "access_token")) db.run("DROP TABLE qq_access");
    });
}

// Columns added since the tables were first made; an older store gets them with their defaults
// (its tokens belong to the password of generation 0, its QQ access values have expired).
void addNewColumns(StateStore& store) {
    // Every addition is skipped when the column is already there, so each start runs this again
    // and changes nothing. All of them commit or fail together.
    store.transaction([](StateStore::Connection& db) {
        auto add = [&](const char* table, const char* column, const char* declaration) { db.addColumnIfMissing(table, column, declaration); };
        add("users", "password_generation", "INTEGER NOT NULL DEFAULT 0");
        add("login_tokens", "generation", "INTEGER NOT NULL DEFAULT 0");
        add("login_tokens", "device_digest", "TEXT NOT NULL DEFAULT ''");
        add("login_tokens", "renewed_to", "TEXT NOT NULL DEFAULT ''");
        add("login_tokens", "renewal_salt", "TEXT NOT NULL DEFAULT ''");
        add("login_tokens", "renewed_from", "TEXT NOT NULL DEFAULT ''");
        add("qq_access", "issued_at", "INTEGER NOT NULL DEFAULT 0");
    });
}

// A token is valid while it is young enough, its password is still the member's and it has not
// been renewed. A renewed token's row stays only until its successor is first used, so that the
// renewal can be asked for again (its reply may have been lost) and gives that same successor.
constexpr const char* kRenewableToken =
    "FROM login_tokens t JOIN users u ON u.id = t.user_id "
    "WHERE t.token_digest = ? AND t.issued_at > ? AND t.generation = u.password_generation";
// kRenewableToken still finds a renewed token so that renewToken can answer a repeated request.
// Adding renewed_to = '' stops a renewed token from logging in. Both take the digest first and the
// expiredBefore() cutoff second.
std::string validToken() { return std::string(kRenewableToken) + " AND t.renewed_to = ''"; }

// The trailing space lets callers append a WHERE clause. The order of the columns is the order
// userOf reads at indexes 0 to 5.
constexpr const char* kUserColumns = "SELECT id, user_name, nick, head_id, type, seeded FROM users ";

// A member keeps its newest tokens, in the order they were issued (a renewal issues anew); a
// renewed token waiting for its successor's first use goes with that successor.
void keepNewestTokens(StateStore::Connection& db, std::int64_t userId) {
    // Among the unrenewed rows, only the kLoginTokensPerUser highest rowids stay. With a limit of
    // 3 and rowids 4, 7, 9 and 12, row 4 goes.
    db.run("DELETE FROM login_tokens WHERE user_id = ? AND renewed_to = '' AND rowid NOT IN "
           "(SELECT rowid FROM login_tokens WHERE user_id = ? AND renewed_to = '' ORDER BY rowid DESC LIMIT ?)",
           {userId, userId, std::int64_t{UserStore::kLoginTokensPerUser}});
    // A renewed row whose successor digest is gone, trimmed by the step above or purged as
    // expired, has nothing left to wait for and goes too.
    db.run("DELETE FROM login_tokens WHERE user_id = ? AND renewed_to != '' AND renewed_to NOT IN "
           "(SELECT token_digest FROM login_tokens WHERE user_id = ?)",
           {userId, userId});
}

// The first use of a renewed token retires the token it was renewed from.
void retirePredecessor(StateStore::Connection& db, const std::string& digest, const std::string& predecessor) {
    // The predecessor is deleted only if its renewed_to names this digest, so an unrelated row is
    // never removed. Clearing renewed_from makes later uses of the token skip this step.
    db.run("DELETE FROM login_tokens WHERE token_digest = ? AND renewed_to = ?", {predecessor, digest});
    db.run("UPDATE login_tokens SET renewed_from = '' WHERE token_digest = ?", {digest});
}

// The token a renewal of `token` gives: made again from the token and the renewal's salt, so that
// the store keeps neither in the clear.
std::string successorOf(const std::string& token, const std::string& salt) { return keyedDigest(token, salt).substr(0, 40); }

// EVP_Digest writes the 16-byte MD5 digest and its length into size, and hexOf turns exactly those
// bytes into text.
std::string md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr);
    return hexOf(digest, size);
}

// The row must be in kUserColumns order. checkLogin passes its row with the two leading password
// columns cut off.
UserRecord userOf(const StoreRow& row) {
    UserRecord user;
    user.id = storeInteger(row[0]);
    user.userName = storeText(row[1]);
    user.nick = storeText(row[2]);
    user.headId = storeInteger(row[3]);
    user.type = static_cast<int>(storeInteger(row[4]));
    user.seeded = storeInteger(row[5]) != 0;
    return user;
}

// Only the first row counts. user_name is UNIQUE and id is the primary key, so the lookups here
// match at most one row.
std::optional<UserRecord> firstUser(const std::vector<StoreRow>& rows) {
    if (rows.empty()) return std::nullopt;
    return userOf(rows.front());
}

// The account kinds are told apart by plain scans: names come from anonymous forms of any length,
// and a backtracking matcher recurses once per byte of them.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Only ASCII letters count, and the result does not depend on the locale, unlike std::isalpha.
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "1", a digit from 3 to 9, then nine digits.
bool isMobileNumber(const std::string& name) {
    // "13000000000" passes: 11 characters, '1', then '3', then nine digits. "12000000000" fails on
    // its second character, and a 12-digit name fails on length before anything else is read.
    return name.size() == 11 && name[0] == '1' && name[1] >= '3' && name[1] <= '9' &&
           std::all_of(name.begin() + 2, name.end(), isDigit);
}

// A local part of letters, digits and ._%+-, "@", a domain of letters, digits, dots and hyphens,
// and a last dot followed by 2 to 4 letters.
bool isEmailAddress(const std::string& name) {
    // A missing '@', or an '@' in first place, means the name is no address. The local part is
    // everything before the first '@'.
    const size_t at = name.find('@');
    if (at == 0 || at == std::string::npos) return false;
    const auto localChar = [](char c) { return isLetter(c) || isDigit(c) || std::strchr("._%+-", c) != nullptr; };
    if (!std::all_of(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(at), localChar)) return false;
    // The domain is everything after the first '@', so a second '@' falls in the domain and fails
    // domainChar.
    const std::string domain = name.substr(at + 1);
    const auto domainChar = [](char c) { return isLetter(c) || isDigit(c) || c == '.' || c == '-'; };
    if (!std::all_of(domain.begin(), domain.end(), domainChar)) return false;
    const size_t dot = domain.rfind('.');
    if (dot == std::string::npos || dot == 0) return false;
    const size_t suffix = domain.size() - dot - 1;
    return suffix >= 2 && suffix <= 4 && std::all_of(domain.begin() + static_cast<std::ptrdiff_t>(dot) + 1, domain.end(), isLetter);
}

}  // namespace

// The order matters. Clear-text tables are dropped first so that kSchema can make them anew, and
// the columns are added last because ALTER TABLE needs the tables to exist.
UserStore::UserStore(StateStore& store, int iterations, TokenPolicy tokens)
    : store_(store), iterations_(iterations), tokens_(std::move(tokens)) {
    dropClearSecrets(store_);
    store_.ensureSchema(kSchema);
    addNewColumns(store_);
}

// Time comes from the policy's clock, tokens_.now, so every issue and expiry time here follows
// whatever clock the policy supplies.
std::int64_t UserStore::nowSeconds() const {
    return std::chrono::duration_cast<std::chrono::seconds>(tokens_.now().time_since_epoch()).count();
}

// Rows issued at or before this second count as expired. For example, now 10000 with a lifetime of
// 3600 gives 6400, and queries keep only issued_at > 6400.
std::int64_t UserStore::expiredBefore() const { return nowSeconds() - tokens_.lifetime.count(); }

// This is the digest the login form sends and the one PBKDF2 hashes. The name is part of it, so
// the same password under two names gives two different digests.
std::string UserStore::loginDigest(const std::string& userName, const std::string& password) {
    return md5Hex(userName + md5Hex(password));
}

// Mobile numbers get type 2, email addresses type 3 and any other name type 1. Type 100 is set
// only by seed() for QQ users.
int UserStore::accountTypeOf(const std::string& userName) {
    if (isMobileNumber(userName)) return 2;
    if (isEmailAddress(userName)) return 3;
    return 1;
}

// Writes 32 bytes of PBKDF2-HMAC-SHA256 over the login digest and returns their hex. A failure
// from OpenSSL becomes a StoreError.
std::string UserStore::hash(const std::string& digest, const std::string& salt, int iterations) const {
    unsigned char out[32];
    if (PKCS5_PBKDF2_HMAC(digest.data(), static_cast<int>(digest.size()), reinterpret_cast<const unsigned char*>(salt.data()),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(), sizeof out, out) != 1) {
        throw StoreError("store: hashing failed");
    }
    return hexOf(out, sizeof out);
}

// "pbkdf2-sha256$<iterations>$<salt>$<hash>"
std::string UserStore::newHashRecord(const std::string& digest) const {
    // The iteration count is written into the record itself, so a record made under an older
    // iterations_ value still verifies.
    std::string salt = randomSecret(16);
    return "pbkdf2-sha256$" + std::to_string(iterations_) + "$" + salt + "$" + hash(digest, salt, iterations_);
}

// An empty or NULL password_hash reads as "" and fails the first getline, so a QQ user with no
// password can never match here.
bool UserStore::matches(const std::string& record, const std::string& digest) const {
    std::istringstream parts(record);
    std::string scheme, iterations, salt, expected;
    if (!std::getline(parts, scheme, '$') || !std::getline(parts, iterations, '$') || !std::getline(parts, salt, '$') ||
        !std::getline(parts, expected, '$') || scheme != "pbkdf2-sha256") {
        return false;
    }
    int count = 0;
    // A count that is not a number, or is out of int's range, makes stoi throw, and that becomes a
    // plain mismatch rather than an error.
    try {
        count = std::stoi(iterations);
    } catch (const std::exception&) {
        return false;
    }
    // A count of zero or less is refused before any hashing is done.
    return count > 0 && sameSecret(hash(digest, salt, count), expected);
}

// Unknown names cost one PBKDF2 run, like known ones. The salt is made once per process, and the
// result is thrown away.
void UserStore::hashForNothing(const std::string& digest) const {
    static const std::string salt = randomSecret(16);
    hash(digest, salt, iterations_);
}

// Users already present are skipped, since addMember returns false for them. Any malformed entry
// throws, but the entries before it stay stored.
void UserStore::seed(const nlohmann::json& accounts) {
    if (!accounts.is_object()) throw StoreError("accounts: not a JSON object");
    for (const auto& user : accounts.value("users", nlohmann::json::array())) {
        std::string name = user.value("user", "");
        std::string password = user.value("password", "");
        if (name.empty() || password.empty()) throw StoreError("accounts: a user without name or password");
        addMember(name, password, user.value("nick", ""), user.value("headId", 0), true);
    }
    for (const auto& qq : accounts.value("qq", nlohmann::json::array())) {
        std::string openId = qq.value("openId", "");
        if (openId.empty()) throw StoreError("accounts: a QQ user without openId");
        const std::string number = qq.value("number", "");
        const std::string password = qq.value("password", "");
        if (number.empty() != password.empty()) throw StoreError("accounts: a QQ user with a number but no password, or the other way");
        // The QQ platform's own sign-in: the member's QQ number and password, hashed like a member's.
        const bool known = number.empty() || store_.with([&](StateStore::Connection& db) {
            return db.scalar("SELECT 1 FROM qq_logins WHERE number = ?", {number}).has_value();
        });
        const std::string record = known ? std::string() : newHashRecord(loginDigest(number, password));
        store_.transaction([&](StateStore::Connection& db) {
            // INSERT OR IGNORE leaves an existing QQ user untouched. qq_logins' UNIQUE open_id
            // makes a second number for the same openId be ignored as well.
            db.run("INSERT OR IGNORE INTO users(user_name, nick, head_id, type, seeded) VALUES(?, ?, ?, 100, 1)",
                   {openId, qq.value("nick", std::string()), std::int64_t(qq.value("headId", 0))});
            if (!known) db.run("INSERT OR IGNORE INTO qq_logins VALUES(?, ?, ?)", {number, openId, record});
        });
    }
}

void UserStore::seedFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw StoreError("accounts: cannot read " + file.string());
    std::stringstream text;
    text << in.rdbuf();
    // Parsing with exceptions turned off yields a discarded value for text that is not JSON, and
    // that is reported as a StoreError.
    auto accounts = nlohmann::json::parse(text.str(), nullptr, false);
    if (accounts.is_discarded()) throw StoreError("accounts: " + file.string() + " is no JSON");
    seed(accounts);
}

bool UserStore::addMember(const std::string& userName, const std::string& password, const std::string& nick,
                          std::int64_t headId, bool seeded, const InTransaction& alsoInside) {
    // Checking first means a taken name costs no hashing. INSERT OR IGNORE still catches a name
    // added after the check, since then no row changes and added is false.
    if (findByName(userName)) return false;
    std::string record = newHashRecord(loginDigest(userName, password));
    return store_.with([&](StateStore::Connection& db) {
        const bool added =
            db.run("INSERT OR IGNORE INTO users(user_name, nick, head_id, type, password_hash, seeded) VALUES(?, ?, ?, ?, ?, ?)",
                   {userName, nick, headId, std::int64_t(accountTypeOf(userName)), record, std::int64_t(seeded ? 1 : 0)}) == 1;
        // alsoInside runs in the same savepoint as the insert, so its writes are kept or rolled
        // back together with the new user, and an exception it throws reaches the caller.
        if (added && alsoInside) alsoInside(db);
        return added;
    });
}

bool UserStore::setPassword(const std::string& userName, const std::string& password, const PasswordSet& alsoInside) {
    // With no kept token and no expected generation, every token and device key of the user is
    // removed.
    return changePassword(userName, password, {}, std::nullopt, alsoInside);
}

std::optional<std::int64_t> UserStore::passwordGeneration(std::int64_t userId) {
    // The result is nullopt when no user has this id.
    auto generation = store_.read([&](StateStore::Connection& db) {
        return db.scalar("SELECT password_generation FROM users WHERE id = ?", {userId});
    });
    if (!generation) return std::nullopt;
    return storeInteger(*generation);
}

bool UserStore::passwordStands(std::int64_t userId, const AnsweredWrites::Kept& write) {
    // made holds a generation as decimal text. With made "4" and a stored generation of 4 the
    // result is true, and after one more change (5) it is false. Non-numeric text parses as 0.
    return !write.made.empty() && passwordGeneration(userId) == std::optional<std::int64_t>(std::strtoll(write.made.c_str(), nullptr, 10));
}

bool UserStore::changePassword(const std::string& userName, const std::string& password, const std::string& kept,
                               std::optional<std::int64_t> checked, const PasswordSet& alsoInside) {
    // The costly hash is made before the transaction, so the writing connection is not held while
    // PBKDF2 runs.
    std::string record = newHashRecord(loginDigest(userName, password));
    const std::string keptDigest = kept.empty() ? std::string() : secretDigest(kept);
    const bool changed = store_.with([&](StateStore::Connection& db) {
        // type != 100 keeps QQ users, which have no password here, out of this.
        auto row = db.query("SELECT id, password_generation FROM users WHERE user_name = ? AND type != 100", {userName});
        if (row.empty()) return false;
        const std::int64_t id = storeInteger(row.front()[0]);
        const std::int64_t generation = storeInteger(row.front()[1]) + 1;
        // checked is the generation the caller saw. With checked 3 and a stored 3, the new
        // generation is 4 and the change goes ahead. If the store already holds 4, the new value 5
        // is not 3 + 1, so nothing changes.
        if (checked && *checked + 1 != generation) return false;
        db.run("UPDATE users SET password_hash = ?, password_generation = ? WHERE id = ?", {record, generation, id});
        // Whoever knew the old password is logged out everywhere but where the change was made,
        // and only that device keeps its key.
        auto device = db.scalar("SELECT device_digest FROM login_tokens WHERE token_digest = ? AND user_id = ?", {keptDigest, id});
        db.run("DELETE FROM login_tokens WHERE user_id = ? AND token_digest != ?", {id, keptDigest});
        // Only the kept row remains, and moving it to the new generation keeps it valid under
        // validToken.
        db.run("UPDATE login_tokens SET generation = ? WHERE user_id = ?", {generation, id});
        db.run("DELETE FROM device_keys WHERE user_id = ? AND key_digest != ?", {id, device ? storeText(*device) : std::string()});
        if (alsoInside) alsoInside(db, generation);
        return true;
    });
    // The callback runs after the commit, outside the transaction, with the id read again by name.
    if (changed && tokensRevoked_)
        if (auto user = findByName(userName)) tokensRevoked_(user->id, kept);
    return changed;
}

void UserStore::onTokensRevoked(std::function<void(std::int64_t userId, const std::string& kept)> revoked) {
    tokensRevoked_ = std::move(revoked);
}

std::optional<UserRecord> UserStore::findByName(const std::string& userName) {
    return store_.read([&](StateStore::Connection& db) { return firstUser(db.query(std::string(kUserColumns) + "WHERE user_name = ?", {userName})); });
}

std::optional<UserRecord> UserStore::findById(std::int64_t id) {
    return store_.read([&](StateStore::Connection& db) { return firstUser(db.query(std::string(kUserColumns) + "WHERE id = ?", {id})); });
}

std::vector<UserRecord> UserStore::seededUsers() {
    auto rows = store_.with([&](StateStore::Connection& db) {
        return db.query(std::string(kUserColumns) + "WHERE seeded = 1 ORDER BY id");
    });
    std::vector<UserRecord> users;
    for (const auto& row : rows) users.push_back(userOf(row));
    return users;
}

LoginCheck UserStore::checkLogin(const std::string& userName, const std::string& digest) {
    auto row = store_.read([&](StateStore::Connection& db) {
        // The first six characters, "SELECT", are replaced, so each row reads password_hash,
        // password_generation, and then the six user columns.
        return db.query(std::string(kUserColumns).replace(0, 6, "SELECT password_hash, password_generation, ") +
                            "WHERE user_name = ? AND type != 100",
                        {userName});
    });
    LoginCheck check;
    if (row.empty()) {
        // An unknown name returns with known left false and no user, after hashing work comparable
        // to a real check.
        hashForNothing(digest);
        return check;
    }
    check.known = true;
    // The generation is filled in even when the password is wrong. It is the generation the hash
    // was checked against, which issueLogin can later require.
    check.generation = storeInteger(row.front()[1]);
    StoreRow columns(row.front().begin() + 2, row.front().end());
    if (matches(storeText(row.front()[0]), digest)) check.user = userOf(columns);
    return check;
}

std::optional<UserRecord> UserStore::checkDigest(const std::string& userName, const std::string& digest) {
    return checkLogin(userName, digest).user;
}

bool UserStore::checkPassword(const UserRecord& user, const std::string& password) {
    // The plain password is turned into the form's digest first, so this uses the same path as a
    // login.
    return checkDigest(user.userName, loginDigest(user.userName, password)).has_value();
}

std::optional<UserRecord> UserStore::latestRegistered() {
    return store_.with([&](StateStore::Connection& db) {
        // This picks the newest self-registered account, excluding seeded accounts and QQ users,
        // by highest id.
        return firstUser(db.query(std::string(kUserColumns) + "WHERE seeded = 0 AND type != 100 ORDER BY id DESC LIMIT 1"));
    });
}

std::optional<std::string> UserStore::issueQQAccess(const std::string& openId) {
    auto user = findByName(openId);
    // Only type-100 users, whose user_name is their openId, are given access values.
    if (!user || user->type != 100) return std::nullopt;
    std::string access = randomSecret(16);
    store_.transaction([&](StateStore::Connection& db) {
        // Values never asked for go once they have expired.
        db.run("DELETE FROM qq_access WHERE issued_at <= ?", {nowSeconds() - kQQAccessLifetime.count()});
        db.run("INSERT INTO qq_access VALUES(?, ?, ?)", {secretDigest(access), openId, nowSeconds()});
    });
    return access;
}

std::optional<UserRecord> UserStore::qqUserForAccess(const std::string& openId, const std::string& accessToken) {
    // An access token serves one login: it is gone once asked for.
    std::optional<StoreValue> owner;
    // Lookup and delete share one write transaction, so of two concurrent redemptions only one
    // finds the row. A value offered with the wrong openId is used up as well.
    store_.transaction([&](StateStore::Connection& db) {
        const std::string digest = secretDigest(accessToken);
        owner = db.scalar("SELECT open_id FROM qq_access WHERE access_digest = ? AND issued_at > ?",
                          {digest, nowSeconds() - kQQAccessLifetime.count()});
        if (owner) db.run("DELETE FROM qq_access WHERE access_digest = ?", {digest});
    });
    if (!owner || storeText(*owner) != openId) return std::nullopt;
    auto user = findByName(openId);
    if (!user || user->type != 100) return std::nullopt;
    return user;
}

std::optional<std::string> UserStore::qqOpenIdFor(const std::string& number, const std::string& password) {
    auto rows = store_.with([&](StateStore::Connection& db) {
        return db.query("SELECT open_id, password_hash FROM qq_logins WHERE number = ?", {number});
    });
    // An unknown number still costs one hash, like a known number with a wrong password.
    if (rows.empty()) hashForNothing(loginDigest(number, password));
    if (rows.empty() || !matches(storeText(rows.front()[1]), loginDigest(number, password))) return std::nullopt;
    const std::string openId = storeText(rows.front()[0]);
    auto user = findByName(openId);
    if (!user || user->type != 100) return std::nullopt;
    return openId;
}

bool UserStore::qqNumberKnown(const std::string& number) {
    return store_.read([&](StateStore::Connection& db) { return db.scalar("SELECT 1 FROM qq_logins WHERE number = ?", {number}).has_value(); });
}

std::string UserStore::issueToken(std::int64_t userId) {
    std::string token = randomSecret(20);
    store_.transaction([&](StateStore::Connection& db) {
        // The INSERT ... SELECT inserts nothing for an unknown userId, yet the token is still
        // returned. The generation is copied from the user's current one.
        db.run("DELETE FROM login_tokens WHERE issued_at <= ?", {expiredBefore()});
        db.run("INSERT INTO login_tokens(token_digest, user_id, issued_at, generation) "
               "SELECT ?, id, ?, password_generation FROM users WHERE id = ?",
               {secretDigest(token), nowSeconds(), userId});
        keepNewestTokens(db, userId);
    });
    return token;
}

std::optional<IssuedLogin> UserStore::issueLogin(std::int64_t userId, std::optional<std::int64_t> generation,
                                                 const std::string& deviceKey) {
    // A device key given by the caller is kept, otherwise a new 32-byte secret is made.
    IssuedLogin issued{randomSecret(20), deviceKey.empty() ? randomSecret(32) : deviceKey};
    const std::string keyDigest = secretDigest(issued.deviceKey);
    const bool done = store_.with([&](StateStore::Connection& db) {
        // Issued only under the password the login was checked against, in the same transaction
        // that a change or a reset would have to wait for.
        auto current = db.scalar("SELECT password_generation FROM users WHERE id = ?", {userId});
        // A missing user, or a password changed since the check, refuses the login. A nullopt
        // generation skips that comparison.
        if (!current || (generation && storeInteger(*current) != *generation)) return false;
        const std::int64_t now = nowSeconds();
        db.run("DELETE FROM login_tokens WHERE issued_at <= ?", {expiredBefore()});
        db.run("INSERT INTO login_tokens(token_digest, user_id, issued_at, generation, device_digest) VALUES(?, ?, ?, ?, ?)",
               {secretDigest(issued.token), userId, now, *current, keyDigest});
        keepNewestTokens(db, userId);
        db.run("DELETE FROM device_keys WHERE used_at <= ?", {now - kDeviceKeyLifetime.count()});
        // A key already stored for another user keeps its owner and time, because the WHERE clause
        // stops the update.
        db.run("INSERT INTO device_keys VALUES(?, ?, ?) ON CONFLICT(key_digest) DO UPDATE SET used_at = excluded.used_at "
               "WHERE user_id = excluded.user_id",
               {keyDigest, userId, now});
        // Only the kDeviceKeysPerUser most recently used keys stay. rowid breaks ties between keys
        // used in the same second.
        db.run("DELETE FROM device_keys WHERE user_id = ? AND key_digest NOT IN "
               "(SELECT key_digest FROM device_keys WHERE user_id = ? ORDER BY used_at DESC, rowid DESC LIMIT ?)",
               {userId, userId, std::int64_t{kDeviceKeysPerUser}});
        return true;
    });
    if (!done) return std::nullopt;
    return issued;
}

std::optional<std::int64_t> UserStore::deviceKeyOwner(const std::string& deviceKey) {
    if (deviceKey.empty()) return std::nullopt;
    // A key counts only while it was used within kDeviceKeyLifetime. An empty key is refused
    // before any lookup.
    auto owner = store_.read([&](StateStore::Connection& db) {
        return db.scalar("SELECT user_id FROM device_keys WHERE key_digest = ? AND used_at > ?",
                         {secretDigest(deviceKey), nowSeconds() - kDeviceKeyLifetime.count()});
    });
    if (!owner) return std::nullopt;
    return storeInteger(*owner);
}

int UserStore::deviceKeyCount(std::int64_t userId) {
    return static_cast<int>(store_.read([&](StateStore::Connection& db) {
        return storeInteger(db.scalar("SELECT COUNT(*) FROM device_keys WHERE user_id = ?", {userId}).value_or(std::int64_t{0}));
    }));
}

std::optional<UserRecord> UserStore::userForToken(const std::string& token) {
    if (token.empty()) return std::nullopt;
    const std::string digest = secretDigest(token);
    // The lookup runs on a read connection. Only the first use of a renewed successor also needs
    // the write below.
    auto rows = store_.read([&](StateStore::Connection& db) {
        return db.query(std::string("SELECT u.id, u.user_name, u.nick, u.head_id, u.type, u.seeded, t.renewed_from ") + validToken(),
                        {digest, expiredBefore()});
    });
    if (rows.empty()) return std::nullopt;
    // Index 6 is renewed_from. userOf reads only indexes 0 to 5, so the extra column does not
    // disturb it.
    if (const std::string predecessor = storeText(rows.front()[6]); !predecessor.empty())
        store_.transaction([&](StateStore::Connection& db) { retirePredecessor(db, digest, predecessor); });
    return userOf(rows.front());
}

std::optional<std::string> UserStore::renewToken(const std::string& token) {
    if (token.empty()) return std::nullopt;
    const std::string salt = randomSecret(16);
    // Everything happens in one write transaction, so two renewals of the same token run one after
    // the other. The second finds renewed_to set and is given the first one's successor.
    return store_.with([&](StateStore::Connection& db) -> std::optional<std::string> {
        const std::string digest = secretDigest(token);
        auto row = db.query(std::string("SELECT t.user_id, t.generation, t.device_digest, t.renewed_to, t.renewal_salt, t.renewed_from ") +
                                kRenewableToken,
                            {digest, expiredBefore()});
        if (row.empty()) return std::nullopt;
        const std::string renewedTo = storeText(row.front()[3]);
        if (!renewedTo.empty()) {
            // Asked again before the successor was used: the reply with it was lost.
            const std::string successor = successorOf(token, storeText(row.front()[4]));
            if (!sameSecret(secretDigest(successor), renewedTo)) return std::nullopt;
            if (db.query(std::string("SELECT 1 ") + validToken(), {renewedTo, expiredBefore()}).empty()) return std::nullopt;
            return successor;
        }
        // A renewal is a use of the token: what it was renewed from goes.
        if (const std::string predecessor = storeText(row.front()[5]); !predecessor.empty()) retirePredecessor(db, digest, predecessor);
        // The new token gets a fresh issued_at, so its lifetime starts again. It takes the old
        // row's user, generation and device digest, and records the old digest as renewed_from.
        const std::string fresh = successorOf(token, salt);
        db.run("UPDATE login_tokens SET renewed_to = ?, renewal_salt = ? WHERE token_digest = ?", {secretDigest(fresh), salt, digest});
        db.run("INSERT INTO login_tokens(token_digest, user_id, issued_at, generation, device_digest, renewed_from) "
               "VALUES(?, ?, ?, ?, ?, ?)",
               {secretDigest(fresh), row.front()[0], nowSeconds(), row.front()[1], row.front()[2], digest});
        return fresh;
    });
}

int UserStore::tokenCount(std::int64_t userId) {
    // Renewed rows still waiting for their successor's first use are counted too.
    return static_cast<int>(store_.with([&](StateStore::Connection& db) {
        return storeInteger(db.scalar("SELECT COUNT(*) FROM login_tokens WHERE user_id = ?", {userId}).value_or(std::int64_t{0}));
    }));
}

}  // namespace zt::server
