#pragma once
// The account services, on the server's user store:
//   3003 login: "u" and "a" (MD5hex(u + MD5hex(password))) for "t" 1 to 3; a QQ open id and an
//        access token of the stand-in QQ platform for "t" 100. Issues a new token; earlier tokens
//        stay valid (several devices) until their lifetime ends. Repeated failures of one account
//        are slowed down (LoginLimits.h) with a non-zero "result" and a "message".
//   3100 re-login: a valid token under "n" is renewed (the old one stops being valid); any other
//        gets "LMVJP_CHMIE".
//   3700 the nickname and photo number of the token's account.
//   3900 change password: "uid" must be the token's account (as text) and "passwdold" its
//        password; every other token of the account stops being valid.
// The journal masks the digest, the tokens and both passwords (SecretMask.h).

#include "ServiceDispatch.h"

namespace zt::server {

class LoginBackOff;
class UserStore;

inline constexpr int32_t kServiceLogin = 3003;
inline constexpr int32_t kServiceRelogin = 3100;
inline constexpr int32_t kServiceMoreUserInfo = 3700;
inline constexpr int32_t kServiceAlterPassword = 3900;
inline constexpr int32_t kServiceWarnList = 4800;  // served by the alerts (alerts/AlertCenter.h)

void registerAccountServices(ServiceDispatch& dispatch, UserStore& users, LoginBackOff& backOff);

}  // namespace zt::server
