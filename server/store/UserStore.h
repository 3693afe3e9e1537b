#pragma once
// The accounts of the local server: members who log in with a user name and password, QQ users,
// and the login tokens issued to them. Kept in the state store. No password is kept in the
// clear: a member's login digest (MD5hex(user + MD5hex(password)), what the application sends) is
// stored only as a salted PBKDF2-HMAC-SHA256 hash. Login tokens, device keys and QQ access tokens
// are kept only as digests (store/Secrets.h). A login token lives for the token lifetime from its
// issue; the application renews it at every launch. Every password a member sets has a generation
// of its own, and a token is valid only while the password it was issued under is the member's, so
// a login checked just before a change or a reset cannot issue a token that outlives it.
//
// A device key is handed to the device of every successful login and names that device in the
// next login of the same account (the back-off then counts that device's failures apart, see
// services/LoginLimits.h). It is valid for the device-key lifetime from its last use.

#include "AnsweredWrites.h"
#include "StateStore.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace zt::server {

struct UserRecord {
    std::int64_t id = 0;
    std::string userName;  // the mobile number, e-mail address or other name; the open id for QQ
    std::string nick;
    std::int64_t headId = 0;
    int type = 0;          // 1 other name, 2 mobile, 3 e-mail, 100 QQ
    bool seeded = false;   // came from the accounts file
};

// A login checked against the store: the member (none for an unknown name or a wrong digest),
// whether the name is an account at all, and the generation of the password it was checked against.
struct LoginCheck {
    std::optional<UserRecord> user;
    bool known = false;
    std::int64_t generation = 0;
};

// What a successful login hands out.
struct IssuedLogin {
    std::string token;
    std::string deviceKey;
};

struct TokenPolicy {
    std::chrono::seconds lifetime = std::chrono::hours(24 * 30);
    // The time tokens are issued and checked at.
    std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };
};

class UserStore {
public:
    // `iterations` of PBKDF2 for new hashes (each hash keeps its own count).
    UserStore(StateStore& store, int iterations = 100000, TokenPolicy tokens = {});

    // Adds the users of an accounts file that the store does not hold yet:
    // {"users": [{"user", "password", "nick", "headId"}],
    //  "qq": [{"openId", "number", "password", "nick", "headId"}]} (a QQ user's number and password,
    //  with which the stand-in QQ platform signs the member in, may be left out together).
    // Users already stored keep their (possibly changed) passwords. Throws StoreError on a bad file.
    void seed(const nlohmann::json& accounts);
    void seedFile(const std::filesystem::path& file);

    // What runs in the transaction of a password set, with the generation it set.
    using PasswordSet = std::function<void(StateStore::Connection&, std::int64_t generation)>;

    // A member with a password; false when the name is taken. `alsoInside` runs in the transaction
    // that adds the member.
    bool addMember(const std::string& userName, const std::string& password, const std::string& nick = {},
                   std::int64_t headId = 0, bool seeded = false, const InTransaction& alsoInside = {});
    // Sets a new password for an existing member (a reset): every token and device key of the
    // member stops being valid.
    bool setPassword(const std::string& userName, const std::string& password, const PasswordSet& alsoInside = {});
    // The same for a change made with the login token `kept`, which alone stays valid with the device
    // key of its login. With `checked` (the generation the old password was checked at) the change is
    // refused when the password has changed since. `alsoInside` runs in the transaction of the change.
    bool changePassword(const std::string& userName, const std::string& password, const std::string& kept,
                        std::optional<std::int64_t> checked = std::nullopt, const PasswordSet& alsoInside = {});
    // The generation of the member's password: 0 for the first, one more at each change or reset.
    std::optional<std::int64_t> passwordGeneration(std::int64_t userId);
    // Whether the password a kept password write set (its `made`: the generation it set) is still
    // the member's.
    bool passwordStands(std::int64_t userId, const AnsweredWrites::Kept& write);
    // Told the account and the token kept (empty: none) whenever a password change or reset has
    // revoked an account's tokens. Set before the store is used.
    void onTokensRevoked(std::function<void(std::int64_t userId, const std::string& kept)> revoked);

    std::optional<UserRecord> findByName(const std::string& userName);
    std::optional<UserRecord> findById(std::int64_t id);
    // The member whose login digest `digest` is; none for an unknown name or a wrong digest. An
    // unknown name costs a hash like a known one, so the time taken tells no names apart.
    LoginCheck checkLogin(const std::string& userName, const std::string& digest);
    std::optional<UserRecord> checkDigest(const std::string& userName, const std::string& digest);
    bool checkPassword(const UserRecord& user, const std::string& password);
    // The newest member that did not come from the accounts file.
    std::optional<UserRecord> latestRegistered();
    // The accounts of the accounts file, by id.
    std::vector<UserRecord> seededUsers();

    // QQ: an access token for the QQ user `openId` (issued by the stand-in QQ platform), and the
    // user an access token belongs to.
    std::optional<std::string> issueQQAccess(const std::string& openId);
    std::optional<UserRecord> qqUserForAccess(const std::string& openId, const std::string& accessToken);
    // The stand-in QQ platform's sign-in: the open id of the QQ user whose number and password these are.
    std::optional<std::string> qqOpenIdFor(const std::string& number, const std::string& password);
    bool qqNumberKnown(const std::string& number);

    // Login tokens: several may be valid for one user (several devices), each for the lifetime; a
    // member keeps at most kLoginTokensPerUser, a new one retiring the oldest.
    std::string issueToken(std::int64_t userId);
    // A token and a device key for a login checked at `generation` (none: the current one); none
    // when the password changed since. `deviceKey`, a valid key of the member that came with the login, is kept (its life
    // starts again); else a new one is made. A member keeps at most kDeviceKeysPerUser keys, the
    // least recently used going first.
    std::optional<IssuedLogin> issueLogin(std::int64_t userId, std::optional<std::int64_t> generation,
                                         const std::string& deviceKey = {});
    // The member a device key belongs to while it is valid.
    std::optional<std::int64_t> deviceKeyOwner(const std::string& deviceKey);
    int deviceKeyCount(std::int64_t userId);
    static constexpr int kDeviceKeysPerUser = 32;
    static constexpr int kLoginTokensPerUser = 32;
    static constexpr std::chrono::seconds kDeviceKeyLifetime{180LL * 24 * 3600};
    static constexpr std::chrono::seconds kQQAccessLifetime{10 * 60};
    std::optional<UserRecord> userForToken(const std::string& token);
    // A new token in place of a valid one (which stops being valid); none for an unknown or
    // expired token. Until the new token is first used (by any service, or renewed in turn), the
    // old one renewed again gives that same new token: a renewal whose reply was lost is asked for
    // again. The new token is made from the old one and a salt the store keeps, so neither token is
    // kept in the clear.
    std::optional<std::string> renewToken(const std::string& token);
    // How many tokens of the user are kept (expired ones are removed as new ones are issued).
    int tokenCount(std::int64_t userId);

    // The login digest the application sends for a password.
    static std::string loginDigest(const std::string& userName, const std::string& password);
    // The account type a user name logs in with: 2 mobile, 3 e-mail, 1 otherwise.
    static int accountTypeOf(const std::string& userName);

private:
    std::string hash(const std::string& digest, const std::string& salt, int iterations) const;
    std::string newHashRecord(const std::string& digest) const;
    bool matches(const std::string& record, const std::string& digest) const;
    // Spends the time of a hash on a name that has no record.
    void hashForNothing(const std::string& digest) const;
    std::int64_t nowSeconds() const;
    // Issue times at or before this have expired.
    std::int64_t expiredBefore() const;

    StateStore& store_;
    int iterations_;
    TokenPolicy tokens_;
    std::function<void(std::int64_t, const std::string&)> tokensRevoked_;
};

}  // namespace zt::server
