#pragma once
// The answers of the writes the server took, kept a while under the act of the user each belongs
// to, so that a try of that act sent again because its answer was lost (a dropped network, a
// restart, a connection closed at the cap) is answered as the first was and does nothing more,
// while an act made again on purpose, saying the same, is taken as the act of its own it is. What a
// token renewal asked for again does (UserStore), for every other write.
//
// An act is named by who sent it (the member's account, or the number a form is for) and the
// identity its client gave it: the request header kActHeader (ServiceCatalogue.h), made once where
// the user acted and sent with every try, or a form's own value. A write without one is an act of
// its own each time. In the transaction of its change a write keeps its answer and a note of what it
// made (the comment, the password's generation); a repeat finds them. Only the digest of an act is
// kept, so a form's value may name it. An answer holds no secret: a service that answered with one
// of the request's (a form's password) makes it again from the repeat.

#include "StateStore.h"

#include "net/HttpMessage.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace zt::server {

// One act of a user, as a write names it.
struct WriteAct {
    std::string who;       // "member <account>", or the form and the number it is for
    std::string identity;  // empty: the request named no act
};

class AnsweredWrites {
public:
    // A try comes again while the screen that made the act is open: within a day at the most.
    static constexpr std::chrono::seconds kRepeatWindow{24 * 60 * 60};

    struct Kept {
        nlohmann::json answer;
        std::string made;
    };

    AnsweredWrites(StateStore& store, std::function<std::chrono::system_clock::time_point()> now);

    // In the write's transaction: `answer` is what a repeat of `act` gets (`made`: what the write
    // made). Nothing is kept for an act without identity.
    void keep(StateStore::Connection& db, const WriteAct& act, const nlohmann::json& answer, const std::string& made = {});
    // What the write of `act` answered within the window, if it was taken.
    std::optional<Kept> find(StateStore::Connection& db, const WriteAct& act) const;
    std::optional<Kept> find(const WriteAct& act) const;
    // Its repeats are answered no more.
    void forget(const WriteAct& act);

private:
    std::int64_t nowSeconds() const;

    StateStore& store_;
    std::function<std::chrono::system_clock::time_point()> now_;
};

// Work done inside another's transaction (a write keeping its answer beside its change).
using InTransaction = std::function<void(StateStore::Connection&)>;

// The identity of the act `request` belongs to (kActHeader); empty when it names none, or names
// one longer than kMaxActIdentity or of other characters than letters, digits, '-' and '_'.
inline constexpr std::size_t kMaxActIdentity = 128;
std::string requestAct(const HttpRequest& request);

// The act of a member's write: the account, and the act the request names.
WriteAct memberAct(std::int64_t account, const HttpRequest& request);

// One text of several parts, each kept apart from the next whatever it holds.
std::string writeRequest(std::initializer_list<std::string_view> parts);

}  // namespace zt::server
