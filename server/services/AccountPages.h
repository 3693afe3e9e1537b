#pragma once
// The account's web pages and the stand-in QQ platform:
//   /qq/authorize?appid=<id>           a fresh {"openid","access_token"} for the first QQ user
//   /zentar/Account/regmobilewhite     the sign-up form (mobile, password); its POST registers
//   /zentar/Account/resetmobilewhite   the reset form: a mobile number, for which a code goes to
//                                      the server's console, then the code and the new password
//   /zentar/Suggestion/index           the feedback form (a text area), sent by the page's script
//                                      "vmSuggestion.SubmitSuggestion()"
//   /www/ZentarClientStatic/mc/images/userpic/218/<n>.png   the avatar pictures
// An answer reports to the application by refreshing to a page call: the account pages to
// "jscall:OnCallLocalFunction:<percent-encoded {"0","1","2"}>" ([status, user name, password]:
// 0 done, 2 failed), the feedback page to "jscall:SuggestCallBack:..." (["1"] sent, ["0"] empty).

#include "LoginLimits.h"
#include "ServiceDispatch.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace zt::server {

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

// The reset codes sent to mobile numbers: one pending code per number, good for one reset and
// dropped after a few wrong tries. The "text message" is a line on the server's console.
class ResetCodes {
public:
    explicit ResetCodes(std::function<void(const std::string& line)> console);
    void send(const std::string& mobile);
    // True once for the pending code of `mobile`.
    bool take(const std::string& mobile, const std::string& code);

    static constexpr int kMaxMisses = 5;

private:
    struct Pending {
        std::string code;
        int misses = 0;
    };
    std::function<void(const std::string&)> console_;
    std::mutex mutex_;
    std::map<std::string, Pending> pending_;
};

// Sign-ups beyond `signUps` are answered with the form and a refusal.
void registerAccountPages(ServiceDispatch& dispatch, UserStore& users, ResetCodes& codes, SignUpRate& signUps);

}  // namespace zt::server
