#pragma once
// The account's web pages and the stand-in QQ platform:
//   /qq/authorize?appid=<id>           the stand-in QQ platform's sign-in form (QQ number, password);
//                                      its POST answers by refreshing to "tencent<id>://qzapp/authorize?
//                                      result=success&openid=...&access_token=..." (a token for one login)
//   /zentar/Account/regmobilewhite     the sign-up form (mobile, password); its POST registers
//   /zentar/Account/resetmobilewhite   the reset form: a mobile number, for which a code goes to
//                                      the server's console, then the code and the new password
//                                      (a code takes ResetCodes::kMissesPerCode misses, then is void)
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

// The reset codes sent to mobile numbers: one pending code per number, good for one reset and for
// kMissesPerCode wrong tries, after which it is void; a new code replaces the pending one. A number
// gets at most kSendsPerDay codes in a day (from its first of the day), so at most kSendsPerDay *
// kMissesPerCode guesses: one code of 10^6 takes decades to guess. The limit is each number's own,
// and numbers without an account are counted like the others (they only get no code), so that
// neither the answer nor the refusal tells numbers with an account apart. Numbers without an
// account are counted in a fixed table by a secret hash of the number (now and then two share a
// count), so that made-up numbers cannot grow it. The "text message" is a line on the server's
// console. Kept in memory.
class ResetCodes {
public:
    static constexpr int kDigits = 6;
    static constexpr int kMissesPerCode = 5;
    static constexpr size_t kSendsPerDay = 5;
    static constexpr size_t kCountsWithoutAccount = 1 << 16;

    ResetCodes(std::function<void(const std::string& line)> console, LimitClock now);
    // Counts a request of a code for `mobile`, and sends one when the number has an account; false
    // when the number's codes of the day are used up.
    bool send(const std::string& mobile, bool hasAccount);
    // True once for the pending code of `mobile`.
    bool take(const std::string& mobile, const std::string& code);

private:
    using TimePoint = std::chrono::system_clock::time_point;
    struct DayCount {
        TimePoint since{};
        size_t sends = 0;
    };
    struct Number {
        std::string code;  // empty: none pending
        TimePoint sentAt{};
        int misses = 0;  // of the pending code
        DayCount day;
    };
    // Counts a send when the day has room for one.
    static bool countSend(DayCount& day, TimePoint now);
    // Forgets the numbers whose day and code have passed.
    void forgetOld(TimePoint now);

    std::function<void(const std::string&)> console_;
    LimitClock now_;
    const std::string hashKey_;
    std::mutex mutex_;
    std::map<std::string, Number> numbers_;    // with an account
    std::vector<DayCount> withoutAccount_;     // by hash; made at the first use
};

// Sign-ups beyond `signUps` are answered with the form and a refusal; QQ sign-ins that guess wait
// as `backOff` says.
void registerAccountPages(ServiceDispatch& dispatch, UserStore& users, ResetCodes& codes, SignUpRate& signUps,
                          LoginBackOff& backOff);

// The turn on the slow pool of a POST to the page `pageId`, which hashes a password (in the forms'
// lane, by the number the form is for); none for a page that does not.
std::optional<WorkTurn> accountPageTurn(int32_t pageId, const HttpRequest& request);

}  // namespace zt::server
