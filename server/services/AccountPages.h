#pragma once
// The account's web pages and the stand-in QQ platform, answered by GET:
//   /qq/authorize?appid=<id>           a fresh {"openid","access_token"} for the first QQ user
//   /zentar/Account/regmobilewhite     registers a new account and offers jscall links
//   /zentar/Account/resetmobilewhite   gives the newest registered account a new password
//   /zentar/Suggestion/index           the feedback page, whose link calls SuggestCallBack ["1"]
//   /www/ZentarClientStatic/mc/images/userpic/218/<n>.png   the avatar pictures
// The account pages stand in for forms the application cannot submit (no page script runs):
// visiting one registers or re-passwords, and its links report [status, user name, password]
// through "jscall:OnCallLocalFunction:<percent-encoded {"0","1","2"}>": 1 busy, 0 done, 2 failed.

#include "ServiceDispatch.h"

#include <string>
#include <vector>

namespace zt::server {

class UserStore;

inline constexpr int32_t kQQPages = 90001;
inline constexpr int32_t kAccountPages = 90002;
inline constexpr int32_t kSuggestionPages = 90003;
inline constexpr int32_t kAvatarPages = 90004;

void registerAccountPages(ServiceDispatch& dispatch, UserStore& users);

}  // namespace zt::server
