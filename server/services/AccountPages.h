#pragma once
// The account's web pages and the stand-in QQ platform:
//   /qq/authorize?appid=<id>           the stand-in QQ platform's sign-in form (QQ number, password);
//                                      its POST answers by refreshing to "tencent<id>://qzapp/authorize?
//                                      result=success&openid=...&access_token=..." (a token for one login)
//   /zentar/Account/regmobilewhite     the sign-up form (mobile, password); its POST registers
//   /zentar/Account/resetmobilewhite   the reset form: a mobile number, for which a code goes to
//                                      the server's console, then the code and the new password
//                                      (the code's misses count with the number's failed logins)
//   /zentar/Suggestion/index           the feedback form (a text area), sent by the page's script
//                                      "vmSuggestion.SubmitSuggestion()"
//   /www/ZentarClientStatic/mc/images/userpic/218/<n>.png   the avatar pictures
// An answer reports to the application by refreshing to a page call: the account pages to
// "jscall:OnCallLocalFunction:<percent-encoded {"0","1","2"}>" ([status, user name, password]:
// 0 done, 2 failed), the feedback page to "jscall:SuggestCallBack:..." (["1"] sent, ["0"] empty).

#include "LoginLimits.h"
#include "ServiceDispatch.h"
#include "net/WorkerPool.h"

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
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

// The reset codes sent to mobile numbers: one pending code per number, good for one reset. A new
// code replaces the pending one, but the number's misses stay: past kMissesPerDay in a day no code
// of the number is taken, the right one neither, so that at the allowed rate one number's code
// takes longer than a century to guess (10^6 codes, ten tries a day). Codes are sent at most
// kSendsPerDay a day to one number and kSendsPerHour an hour in all. The "text message" is a line
// on the server's console. Only numbers with an account get codes, so the table is as bounded as
// the accounts are.
class ResetCodes {
public:
    static constexpr int kDigits = 6;
    static constexpr size_t kMissesPerDay = 10;
    static constexpr size_t kSendsPerDay = 5;
    static constexpr size_t kSendsPerHour = 60;

    ResetCodes(std::function<void(const std::string& line)> console, LimitClock now);
    // False when a limit held the code back.
    bool send(const std::string& mobile);
    // True once for the pending code of `mobile`.
    bool take(const std::string& mobile, const std::string& code);

private:
    using TimePoint = std::chrono::system_clock::time_point;
    struct Number {
        std::string code;  // empty: none pending
        std::deque<TimePoint> misses;
        std::deque<TimePoint> sends;
    };
    // Forgets what is older than its window.
    void forgetOld(TimePoint now);

    std::function<void(const std::string&)> console_;
    LimitClock now_;
    std::mutex mutex_;
    std::map<std::string, Number> numbers_;
    std::deque<TimePoint> sends_;
};

// Sign-ups beyond `signUps` are answered with the form and a refusal; QQ sign-ins and reset codes
// that guess wait as `backOff` says.
void registerAccountPages(ServiceDispatch& dispatch, UserStore& users, ResetCodes& codes, SignUpRate& signUps,
                          LoginBackOff& backOff);

// The turn on the slow pool of a POST to the page `pageId`, which hashes a password; none for a
// page that does not.
std::optional<WorkTurn> accountPageTurn(UserStore& users, int32_t pageId, const HttpRequest& request);

}  // namespace zt::server
