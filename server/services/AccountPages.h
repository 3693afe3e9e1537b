#pragma once
// The account's web pages and the stand-in QQ platform:
//   /qq/authorize?appid=<id>           the stand-in QQ platform's sign-in form (QQ number, password);
//                                      its POST answers by refreshing to "tencent<id>://qzapp/authorize?
//                                      result=success&openid=...&access_token=..." (a token for one login)
//   /zentar/Account/regmobilewhite     the sign-up form (mobile, password); its POST registers (the
//                                      same form sent again, its answer lost, is answered as the first)
//   /zentar/Account/resetmobilewhite   the reset form: a mobile number, for which a code goes to
//                                      the server's console, then the code and the new password
//                                      (a code takes ResetCodes::kMissesPerCode misses, then is void
//                                      and the page asks for the number again; the same form sent
//                                      again, its answer lost, is answered as the first); "deviceKey" in its
//                                      address (the phone's key of its latest login) goes with each
//                                      of its forms, which are then the owner's when it is a valid
//                                      key of the number's account
//   /zentar/Suggestion/index           the feedback form (a text area), sent by the page's script
//                                      "vmSuggestion.SubmitSuggestion()"
//   /www/ZentarClientStatic/mc/images/userpic/218/<n>.png   the avatar pictures
// An answer reports to the application by refreshing to a page call: the account pages to
// "jscall:OnCallLocalFunction:<percent-encoded {"0","1","2"}>" ([status, user name, password]:
// 0 done, 2 failed), the feedback page to "jscall:SuggestCallBack:..." (["1"] sent, ["0"] empty).

#include "LoginLimits.h"
#include "ResetCodes.h"
#include "ServiceDispatch.h"
#include "net/WorkerPool.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace zt::server {

class AnsweredWrites;
class SignUpRate;
class UserStore;

inline constexpr int32_t kQQPages = 90001;
inline constexpr int32_t kAccountPages = 90002;
inline constexpr int32_t kSuggestionPages = 90003;
inline constexpr int32_t kAvatarPages = 90004;

// The fields of a form-encoded body ("a=1&b=x%20y"; "+" is a space).
class FormValues {
public:
    static FormValues parse(std::string_view body);
    // The body with the values of its secret fields (passwords, codes) as "***", for the journal.
    static std::string masked(std::string_view body);
    std::string value(const std::string& name) const;

private:
    std::map<std::string, std::string> values_;
};

// Sign-ups beyond `signUps` are answered with the form and a refusal; QQ sign-ins that guess wait
// as `backOff` says, and a reset ends the pause of the number's logins.
void registerAccountPages(ServiceDispatch& dispatch, UserStore& users, ResetCodes& codes, SignUpRate& signUps,
                          LoginBackOff& backOff, AnsweredWrites& answers);

// The turn on the slow pool of a POST to the page `pageId`, which hashes a password (in the forms'
// lane, by the number the form is for); none for a page that does not.
std::optional<WorkTurn> accountPageTurn(int32_t pageId, const HttpRequest& request);

}  // namespace zt::server
