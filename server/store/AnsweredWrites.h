#pragma once
// The answers of the writes the server took, kept a while under the act of the user each belongs
// to, so that a try of that act sent again because its answer was lost (a dropped network, a
// restart, a connection closed at the cap) is answered as the first was and does nothing more,
// while an act made again on purpose, saying the same, is taken as the act of its own it is. What a
// token renewal asked for again does (UserStore), for every other write.
//
// An act is named by who sent it (the member's account, or the number a form is for), the write it
// is (its service) and the identity its client gave it: the request header kActHeader
// (ServiceCatalogue.h), made once where the user acted and sent with every try, or a form's own
// value. A write without one is an act of its own each time. Every write of an act asks first,
// through tryOf(), whether the act was taken, once it knows whose act it is and before anything
// else it checks (what it names may have changed since the first try); in the transaction of its
// change it keeps its answer and a note of what it made (the comment, the password's generation).
// Only the digest of an act is kept, so a form's value may name it. An answer holds no secret: a
// service that answered with one of the request's (a form's password) makes it again from the repeat.

#include "StateStore.h"

#include "net/HttpMessage.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace zt::server {

// One act of a user, as a write names it.
struct WriteAct {
    std::string who;       // "member <account>", or the form and the number it is for
    std::string service;   // the write it is: a kept answer answers that write's tries alone
    std::string identity;  // empty: the request named no act
};

class AnsweredWrites {
public:
    // A try comes again while the screen that made the act is open: within a day at the most.
    static constexpr std::chrono::seconds kRepeatWindow{24 * 60 * 60};
    // What one sender (an account, a form's number) keeps at most: far more acts than a user makes
    // and leaves unanswered to try again. Past it the sender's oldest are forgotten, so that a flood
    // of fresh acts costs its own sender the repeats of its oldest acts, and nobody else anything.
    static constexpr std::size_t kKeptPerSender = 1000;
    // What all senders keep at most (a server option), so that many new accounts' floods do not
    // grow the store for a day. Past it the sender holding the most forgets its oldest, the writing
    // one when it holds as many: a sender holding few keeps its own.
    static constexpr std::size_t kDefaultKeptInAll = 200000;

    struct Kept {
        nlohmann::json answer;
        std::string made;
    };

    // One try of an act, from before its write checks anything until its write is over. Tries of
    // one act take turns: a second waits for the first, so that of two crossing, the second finds
    // what the first kept.
    class Try {
    public:
        Try(const Try&) = delete;
        Try& operator=(const Try&) = delete;
        ~Try();
        // What the write of a try of this act taken before kept, within the window: the try is
        // answered from it and does nothing more.
        const std::optional<Kept>& taken() const { return taken_; }

    private:
        friend class AnsweredWrites;
        Try(AnsweredWrites& writes, const WriteAct& act);
        AnsweredWrites& writes_;
        std::string digest_;  // empty: the request named no act
        std::optional<Kept> taken_;
    };

    // `keptInAll`: what all senders keep at most; a store holding more gives up the rest here.
    AnsweredWrites(StateStore& store, std::size_t keptInAll, std::function<std::chrono::system_clock::time_point()> now);

    // The try of `act` a write begins with.
    Try tryOf(const WriteAct& act) { return Try(*this, act); }
    // A write whose repeats are answered as the first was: the kept answer of a try taken before,
    // else what `write` answers (keeping it with keep() when it takes the act).
    nlohmann::json answer(const WriteAct& act, const std::function<nlohmann::json()>& write);

    // In the write's transaction: `answer` is what a repeat of `act` gets (`made`: what the write
    // made). Nothing is kept for an act without identity.
    void keep(StateStore::Connection& db, const WriteAct& act, const nlohmann::json& answer, const std::string& made = {});
    // Its repeats are answered no more.
    void forget(const WriteAct& act);

private:
    std::optional<Kept> find(const std::string& digest) const;
    // Forgets what is kept past either bound; `writer`: the sender that has just kept an answer.
    void trim(StateStore::Connection& db, const std::optional<std::string>& writer);
    // Brings a store past the bound within it in one pass, as forgetting the oldest answer of the
    // sender holding the most, one at a time, would.
    void cutToBound(StateStore::Connection& db);
    std::int64_t nowSeconds() const;

    StateStore& store_;
    std::size_t keptInAll_;
    std::function<std::chrono::system_clock::time_point()> now_;
    std::mutex turnsMutex_;
    std::condition_variable turnOver_;
    std::set<std::string> inTurn_;  // the digests of the acts a try of which is under way
};

// Work done inside another's transaction (a write keeping its answer beside its change).
using InTransaction = std::function<void(StateStore::Connection&)>;

// The identity of the act `request` belongs to (kActHeader); empty when it names none, or names
// one longer than kMaxActIdentity or of other characters than letters, digits, '-' and '_'.
inline constexpr std::size_t kMaxActIdentity = 128;
std::string requestAct(const HttpRequest& request);

// The act of a member's write to `service`: the account, and the act the request names (or `identity`).
WriteAct memberAct(std::int64_t account, std::string service, const HttpRequest& request);
WriteAct memberAct(std::int64_t account, std::string service, std::string identity);

// One text of several parts, each kept apart from the next whatever it holds.
std::string writeRequest(std::initializer_list<std::string_view> parts);

}  // namespace zt::server
