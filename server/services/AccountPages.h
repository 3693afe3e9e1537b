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
// it, and another form's request leaves it pending.
// A number gets at most kSendsPerDay codes in a day (from the first of each count's day): the
// owner's own devices (a request with a valid device key of the number's account) have
// kSendsKeptForOwner of them that nobody else can ask for, and every other request shares the rest,
// at most kSendsPerNetwork of them from one network (ClientNetwork.h), so that strangers with many
// addresses, or many networks, never spend the owner's codes. That makes at most kSendsPerDay *
// kMissesPerCode guesses a day: one code of 10^6 takes decades to guess.
// Requests without the owner's key are counted alike for every number, with an account or
// without (those only get no code), in fixed tables by a secret hash (now and then two share a
// count, which only lowers what both get), so that made-up numbers cannot grow them and neither the
// answers nor how many codes a stranger gets tell numbers with an account apart. A try with a value
// that names no pending code is counted like a miss of one, in a table alike. The "text message" is
// a line on the server's console. Kept in memory.
class ResetCodes {
public:
    static constexpr int kDigits = 6;
    static constexpr int kMissesPerCode = 5;
    static constexpr size_t kSendsPerDay = 10;
    static constexpr size_t kSendsKeptForOwner = 3;
    static constexpr size_t kSendsWithoutKey = kSendsPerDay - kSendsKeptForOwner;
    static constexpr size_t kSendsPerNetwork = 3;
    static constexpr size_t kCountSlots = 1 << 16;
    static constexpr size_t kFormValueSize = 32;  // hexadecimal digits

    // Whether `formValue` has the form of a value send() makes.
    static bool wellFormed(const std::string& formValue);

    // What a code typed into a form came to.
    enum class Check { Taken, Wrong, Void };

    // Who asks for a code: the network its request came from, and whether it showed a valid device
    // key of the number's account.
    struct Asker {
        std::string network;
        bool ownersDevice = false;
    };

    // `countKey`: the secret of the count tables' hash (a fresh random one unless given).
    ResetCodes(std::function<void(const std::string& line)> console, LimitClock now, std::string countKey = {});
    // Counts a request of a code for `mobile`, and sends one when the number has an account; the
    // form's value, or none when the codes `asker` may ask for today are used up.
    std::optional<std::string> send(const std::string& mobile, const Asker& asker, bool hasAccount);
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
        DayCount ownersDevices;  // the codes of the owner's share sent
    };
    // Starts a new day when the day of `count` has passed; whether it has room for one more.
    static bool roomFor(DayCount& count, TimePoint now, size_t limit);
    // Counts a miss in `misses`; Void once they reach kMissesPerCode.
    static Check miss(size_t& misses);
    // Forgets the codes and counts whose day has passed.
    void forgetOld(TimePoint now);
    // The count of `text` in a fixed table.
    DayCount& counted(std::vector<DayCount>& table, const std::string& text);

    std::function<void(const std::string&)> console_;
    LimitClock now_;
    const std::string hashKey_;
    std::mutex mutex_;
    std::map<std::string, Number> numbers_;  // with an account, sent a code
    std::vector<DayCount> sends_;             // by hash of the number, or of the number and a network; made at the first use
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
