#pragma once
// The account services, on the server's user store:
//   3003 login: "u" and "a" (MD5hex(u + MD5hex(password))) for "t" 1 to 3; a QQ open id and an
//        access token of the stand-in QQ platform for "t" 100. Issues a new token; earlier tokens
//        stay valid (several devices) until their lifetime ends. The reply's "deviceKey" names the
//        device in its next login of the account (parameter "deviceKey"), whose failures are then
//        counted apart from everyone else's. Repeated failures are slowed down (LoginLimits.h) with
//        a non-zero "result" and a "message".
//        A member keeps UserStore::kLoginTokensPerUser tokens at most: a new one retires the oldest.
//   3100 re-login: a valid token under "n" is renewed (the old one stops being valid, and what its
//        password changes missed stays counted); any other gets "LMVJP_CHMIE".
//   3700 the nickname and photo number of the token's account.
//   3900 change password: "uid" must be the token's account (as text) and "passwdold" its
//        password (its failures count under the token, which only its holder can show, never under
//        the name); every other token of the account stops being valid, and every device key but
//        the one of the token's login. The change tried again (the act its request names), its
//        reply lost, is answered as the first while the password it set stands (AnsweredWrites).
// The journal masks the digest, the tokens and both passwords (SecretMask.h).

#include "ServiceDispatch.h"

#include "LoginLimits.h"
#include "net/WorkerPool.h"

#include <optional>

namespace zt::server {

class AnsweredWrites;
class UserStore;

inline constexpr int32_t kServiceLogin = 3003;
inline constexpr int32_t kServiceRelogin = 3100;
inline constexpr int32_t kServiceMoreUserInfo = 3700;
inline constexpr int32_t kServiceAlterPassword = 3900;
inline constexpr int32_t kServiceWarnList = 4800;  // served by the alerts (alerts/AlertCenter.h)

// Who a login of `user` with `deviceKey` (any text) is, as the back-off counts it: the key stands
// for the device only while it is a valid key of that account.
LoginAttempt loginAttempt(UserStore& users, const std::string& user, const std::string& deviceKey);

// The lanes of the slow pool for work that hashes a password (WorkerPool.h), where the clients take
// turns by network, then by address and, inside an address, the owners below. What comes from a
// member's own device (a login with a valid device key of its name, a password change with a login
// token) goes ahead, each account in one turn wherever it comes from, so that one account's key
// used from many networks takes one turn; logins by name take turns by name, whether or not the
// name is an account's, so that the wait tells no names apart; the forms of the account pages take
// turns by the number they are for, apart from the logins.
inline constexpr const char* kKeyedLane = "keyed";
inline constexpr const char* kNamesLane = "names";
inline constexpr const char* kFormsLane = "forms";

// The turn on the slow pool of a request to `serviceId` that hashes a password (a login by name,
// a password change); none for one that does not.
std::optional<WorkTurn> accountServiceTurn(UserStore& users, int32_t serviceId, const std::string& body);

void registerAccountServices(ServiceDispatch& dispatch, UserStore& users, LoginBackOff& backOff, AnsweredWrites& answers);

}  // namespace zt::server
