#pragma once
// The reset codes sent to mobile numbers. Each request of a code is a form of its own: it gets a
// random value of its own (`form`), which its page sends back with the code, and the code it sent
// belongs to that form: it is good for one reset and for kMissesPerCode wrong tries made with its
// form's value, after which it is void; another form's tries never touch it, and another form's
// request leaves it pending. A value that names no pending code (made up, of a code taken, or of
// one sent before the server started: codes live in memory) is void at once and counts nothing,
// for nothing can be taken with it.
//
// A number gets at most kSendsPerDay codes in a day (from the first of each count's day): the
// owner's own devices (a request with a valid device key of the number's account) have
// kSendsKeptForOwner of them that nobody else can ask for, and every other request shares the rest,
// at most kSendsPerNetwork of them from one network (ClientNetwork.h), so that strangers with many
// addresses, or many networks, never spend the owner's share. The codes the others spent still
// reached the owner's phone: a page refused a code, for a number that was sent one within the day,
// carries the number's latest-code value (latestCodeForm), with which the latest code sent, while
// it lives, takes wrong tries besides its own form's, counted by who tries: kMissesPerCode from
// each wide prefix (ClientNetwork.h) and from the owner's devices apart, so that a stranger's
// misses never spend the owner's, from at most kWidePrefixesPerLatestCode wide prefixes (a further
// one's tries are void unchecked). So strangers guess one code at most kMissesPerCode * (1 +
// kWidePrefixesPerLatestCode) times, and one number at most kSendsPerDay times that a day (300):
// a code of 10^6 values takes years to guess.
//
// Every number asked for is counted in a record of its own, with an account or without (those get
// no code, but a form whose tries are counted alike), so that neither the answers nor how many
// codes a stranger gets tell numbers with an account apart, and no request for one number touches
// another's count. What one network asks for is bounded in numbers too: kNumbersPerNetwork a day,
// kNumbersPerAddress of them first asked from one address of it, so that a neighbour leaves the
// owner's address numbers to ask for; the owner's share is never refused for it. A number's or a
// network's record is kept a day from its last request, whatever else is asked meanwhile: past the
// records kept (ResetCodeRecords) a request that needs a new one is refused, for it could not be
// counted, but never the owner's share (whose records are as many as the accounts). The "text
// message" is a line on the server's console. Kept in memory. Safe from any thread.

#include "KeptByUse.h"
#include "LoginLimits.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zt::server {

// How many numbers' and networks' records ResetCodes keeps in a day.
struct ResetCodeRecords {
    size_t numbers = 50000;
    size_t networks = 20000;
};

// Who asks for a code, or tries one: the network, the address and the wide prefix its request came
// from (ClientNetwork.h), and whether it showed a valid device key of the number's account.
struct ResetCodeAsker {
    std::string network;
    bool ownersDevice = false;
    std::string address{};
    std::string widePrefix{};
};

class ResetCodes {
public:
    static constexpr int kDigits = 6;
    static constexpr int kMissesPerCode = 5;
    static constexpr size_t kSendsPerDay = 10;
    static constexpr size_t kSendsKeptForOwner = 3;
    static constexpr size_t kSendsWithoutKey = kSendsPerDay - kSendsKeptForOwner;
    static constexpr size_t kSendsPerNetwork = 3;
    static constexpr size_t kNumbersPerNetwork = 16;
    static constexpr size_t kNumbersPerAddress = 4;
    static constexpr size_t kWidePrefixesPerLatestCode = 5;
    static constexpr size_t kNumbersKept = ResetCodeRecords{}.numbers;
    static constexpr size_t kNetworksKept = ResetCodeRecords{}.networks;
    static constexpr size_t kFormValueSize = 32;  // hexadecimal digits

    // Whether `formValue` has the form of a value send() makes.
    static bool wellFormed(const std::string& formValue);

    // What a code typed into a form came to.
    enum class Check { Taken, Wrong, Void };

    using Asker = ResetCodeAsker;

    // `countKey`: the secret of the hashes the counts keep (a fresh random one unless given).
    ResetCodes(std::function<void(const std::string& line)> console, LimitClock now, std::string countKey = {},
               ResetCodeRecords records = {});
    // Counts a request of a code for `mobile`, and sends one when the number has an account; the
    // form's value, or none when the codes `asker` may ask for today are used up.
    std::optional<std::string> send(const std::string& mobile, const Asker& asker, bool hasAccount);
    // The value that tries the latest code sent to `mobile`, the same for every form that shows it;
    // none when no code was sent to it within the day.
    std::optional<std::string> latestCodeForm(const std::string& mobile);
    // Taken once for the pending code of `form`; Void from its last miss on (and for a form whose
    // tries are spent, or that names no pending code).
    Check take(const std::string& mobile, const std::string& form, const std::string& code, const Asker& asker = {});

    // The numbers and networks whose records are kept.
    size_t numbersKept();
    size_t networksKept();

private:
    using TimePoint = std::chrono::system_clock::time_point;
    struct DayCount {
        TimePoint since{};
        size_t count = 0;
    };
    // The wrong tries of one asker with the latest-code value.
    struct LatestTries {
        bool ownersDevice = false;
        std::string widePrefix;  // of the others
        size_t misses = 0;
    };
    struct Pending {
        std::string form;
        std::string code;  // empty for a number without an account: nothing is taken
        TimePoint sentAt{};
        size_t misses = 0;  // with its form's value
        bool isVoid = false;
        std::vector<LatestTries> latestTries{};  // while it is the latest, by who tried
    };
    struct Number {
        TimePoint lastAsked{};
        TimePoint lastSent{};
        std::vector<Pending> pending;  // the oldest first
        DayCount ownersDevices;        // the codes of the owner's share sent
        DayCount withoutKey;           // the others
        std::vector<std::pair<std::string, DayCount>> byNetwork;  // of those, by the networks that were sent some
    };
    struct NetworkAsks {
        TimePoint lastAsked{};
        TimePoint since{};
        std::vector<std::pair<uint64_t, uint64_t>> numbers;  // the numbers asked for, and the address that asked first, as hashes
    };
    // Starts a new day when the day of `count` has passed; whether it has room for one more.
    static bool roomFor(DayCount& count, TimePoint now, size_t limit);
    // Counts a miss in `misses`; Void once they reach kMissesPerCode.
    static Check miss(size_t& misses);
    // Forgets the records that nobody asked for in a day, and the codes of `number` whose day has passed.
    void forgetOld(TimePoint now);
    static void forgetOld(Number& number, TimePoint now);
    // The record of `mobile`, made when missing, asked for now.
    Number& asked(const std::string& mobile, TimePoint now);
    // Whether `asker`'s network may ask for `mobile` today, counting it among the numbers it asked.
    bool mayAsk(const Asker& asker, const std::string& mobile, TimePoint now);
    // The count of codes sent to the number for `network`, made when missing.
    static DayCount& sentFor(Number& number, const std::string& network);
    std::string latestValue(const std::string& mobile) const;
    static Check takeLatest(Number& number, const Asker& asker, const std::string& code);

    std::function<void(const std::string&)> console_;
    LimitClock now_;
    const std::string hashKey_;
    const ResetCodeRecords most_;
    std::mutex mutex_;
    // Never forgotten for room (send() refuses what it cannot count): in the order of their last
    // request, so that those whose day has passed are forgotten from the front.
    KeptByUse<Number> numbers_{SIZE_MAX};
    KeptByUse<NetworkAsks> networks_{SIZE_MAX};
};

}  // namespace zt::server
