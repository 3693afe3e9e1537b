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
//                                      again, its answer lost, is answered as the first)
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

// The reset codes sent to mobile numbers. Each request of a code is a form of its own: it gets a
// random value of its own (`form`), which its page sends back with the code, and the code it sent
// belongs to that form alone. So a code is good for one reset and for kMissesPerCode wrong tries
// made with its form's value, after which it is void; tries made with any other value never touch
// it, and another form's request leaves it pending. A number gets at most kSendsPerDay codes in a
// day (from its first of the day), at most kSendsPerClient of them asked for from one client
// address, so that a stranger's requests leave the owner codes to ask for; that makes at most
// kSendsPerDay * kMissesPerCode guesses a day: one code of 10^6 takes decades to guess. Numbers
// without an account are counted like the others (they only get no code), and a try with a value
// that names no pending code is counted like a miss of one, so that neither an answer nor a
// refusal tells numbers with an account apart. What is counted for no code (numbers without an
// account, their forms and clients) is counted in fixed tables by a secret hash (now and then two
// share a count), so that made-up numbers cannot grow them. The "text message" is a line on the
// server's console. Kept in memory.
class ResetCodes {
public:
    static constexpr int kDigits = 6;
    static constexpr int kMissesPerCode = 5;
    static constexpr size_t kSendsPerDay = 10;
    static constexpr size_t kSendsPerClient = 3;
    static constexpr size_t kCountsWithoutCode = 1 << 16;
    static constexpr size_t kFormValueSize = 32;  // hexadecimal digits

    // Whether `formValue` has the form of a value send() makes.
    static bool wellFormed(const std::string& formValue);

    // What a code typed into a form came to.
    enum class Check { Taken, Wrong, Void };

    ResetCodes(std::function<void(const std::string& line)> console, LimitClock now);
    // Counts a request of a code for `mobile` from the address `client`, and sends one when the
    // number has an account; the form's value, or none when the number's codes of the day, or
    // those this client may ask for, are used up.
    std::optional<std::string> send(const std::string& mobile, const std::string& client, bool hasAccount);
    // Taken once for the pending code of `form`; Void from its last miss on (and for a form whose
    // tries are spent).
    Check take(const std::string& mobile, const std::string& form, const std::string& code);

private:
    using TimePoint = std::chrono::system_clock::time_point;
    struct DayCount {
        TimePoint since{};
        size_t count = 0;
    };
    struct Pending {
        std::string form;
        std::string code;  // empty: void
        TimePoint sentAt{};
        size_t misses = 0;
    };
    struct Number {
        std::vector<Pending> pending;
        DayCount day;
        std::map<std::string, DayCount> clients;  // only those that were sent a code
    };
    // Starts a new day when the day of `count` has passed; whether it has room for one more.
    static bool roomFor(DayCount& count, TimePoint now, size_t limit);
    // Counts a miss in `misses`; Void once they reach kMissesPerCode.
    static Check miss(size_t& misses);
    // Forgets the codes, counts and numbers whose day has passed.
    void forgetOld(TimePoint now);
    // The count of `text` in a fixed table.
    DayCount& withoutCode(std::vector<DayCount>& table, const std::string& text);

    std::function<void(const std::string&)> console_;
    LimitClock now_;
    const std::string hashKey_;
    std::mutex mutex_;
    std::map<std::string, Number> numbers_;  // with an account
    std::vector<DayCount> sendsWithoutCode_;  // by hash of the number, or of the number and a client; made at the first use
    std::vector<DayCount> missesWithoutCode_; // by hash of the number and a form's value
};

// Sign-ups beyond `signUps` are answered with the form and a refusal; QQ sign-ins that guess wait
// as `backOff` says, and a reset ends the pause of the number's logins.
void registerAccountPages(ServiceDispatch& dispatch, UserStore& users, ResetCodes& codes, SignUpRate& signUps,
                          LoginBackOff& backOff, AnsweredWrites& answers);

// The turn on the slow pool of a POST to the page `pageId`, which hashes a password (in the forms'
// lane, by the number the form is for); none for a page that does not.
std::optional<WorkTurn> accountPageTurn(int32_t pageId, const HttpRequest& request);

}  // namespace zt::server
