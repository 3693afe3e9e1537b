#pragma once
// The answers of writes the server took, kept a short while so that a write sent again because its
// reply was lost (a dropped network, a restart, a connection closed at the cap) is answered as the
// first one was and does nothing more: what a token renewal asked for again does (UserStore), for
// every other write that can tell its repeats.
//
// A write is named by the text of its request (`request`: who sent it and what it asked; it may hold
// secrets, since only its digest is kept). In the transaction of its change it keeps its answer and
// a note of what it made (the comment, the password's generation); a repeat finds them, and the
// service answers it as the first while what the write made still stands (the comment is still
// there, the password is still the one it set). An answer holds no secret: a service that answered
// with one of the request's (a form's password) makes it again from the repeat.

#include "StateStore.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace zt::server {

class AnsweredWrites {
public:
    // A repeat comes within moments of the reply it replaces; a write asked for again later is a
    // new one.
    static constexpr std::chrono::seconds kRepeatWindow{10 * 60};

    struct Kept {
        nlohmann::json answer;
        std::string made;
    };

    AnsweredWrites(StateStore& store, std::function<std::chrono::system_clock::time_point()> now);

    // In the write's transaction: `answer` is what a repeat of `request` gets while `made` stands.
    void keep(StateStore::Connection& db, std::string_view request, const nlohmann::json& answer, const std::string& made = {});
    // What the write of `request` answered within the window, if it was taken.
    std::optional<Kept> find(StateStore::Connection& db, std::string_view request) const;
    std::optional<Kept> find(std::string_view request) const;
    // Its repeats are answered no more.
    void forget(std::string_view request);

private:
    std::int64_t nowSeconds() const;

    StateStore& store_;
    std::function<std::chrono::system_clock::time_point()> now_;
};

// Work done inside another's transaction (a write keeping its answer beside its change).
using InTransaction = std::function<void(StateStore::Connection&)>;

// The request text of a write from its parts, each kept apart from the next whatever it holds.
std::string writeRequest(std::initializer_list<std::string_view> parts);

}  // namespace zt::server
