#pragma once
// Limits on guessing passwords and on creating accounts in bulk. Safe from any thread.
//
// LoginBackOff: the failures of password checks (logins, password changes, the QQ sign-in form)
// are counted by who tries. A try that comes with proof that it is the account's own device is
// counted under that proof alone: a login with a valid device key of the account
// (UserStore::issueLogin), a password change with its login token (carried over to the token's
// renewal). So a stranger's failures never hold up the owner's device, and a password change's
// misses never pause the name. Any other try is counted under the account's name. The first few
// failures in a row cost nothing; after them each further try must wait a pause that doubles with
// every failure (up to a quarter of an hour), and a try made during the pause is refused
// unchecked, so that the right password is not accepted either. A success clears the record it
// was counted under; a reset through the page, which proves the phone, clears the name's. Names
// longer than kLongestName are kept as their digest. Records of names that are not accounts are
// kept apart, at most kMaxStrangersTracked of them (the least recently failed go first), so that a
// flood of made-up names never pushes out an account's record.
//
// SignUpRate: at most so many new accounts in a sliding window from one client address; one
// client's sign-ups never close sign-up for another. Only sign-ups that made an account count.

#include "KeptByUse.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zt::server {

using LimitClock = std::function<std::chrono::system_clock::time_point()>;

// Who makes a try: the account's name, and what the try proved it holds of that account (the
// digest of a valid device key, or a mark of the login token), empty when nothing.
struct LoginAttempt {
    std::string account;
    std::string holder;
};

class LoginBackOff {
public:
    static constexpr int kFreeFailures = 5;
    static constexpr std::chrono::seconds kFirstPause{2};
    static constexpr std::chrono::seconds kLongestPause{15 * 60};
    static constexpr size_t kMaxStrangersTracked = 10000;
    static constexpr size_t kLongestName = 64;

    explicit LoginBackOff(LimitClock now) : now_(std::move(now)) {}

    // How long the attempt must still wait before it is checked (zero: not at all).
    std::chrono::seconds pauseLeft(const LoginAttempt& attempt);
    // `isAccount`: whether the name is an account's (else its record is a stranger's).
    void failed(const LoginAttempt& attempt, bool isAccount);
    void succeeded(const LoginAttempt& attempt);
    // The record of the holder `from` is now that of `to` (a token renewed).
    void carry(const std::string& from, const std::string& to);

    // The bounded form of a name as records and turns keep it.
    static std::string boundedName(const std::string& name);
    size_t strangersTracked();

private:
    struct Record {
        int failures = 0;
        std::chrono::system_clock::time_point until{};
    };
    // The record an attempt is counted under, when there is one.
    Record* find(const LoginAttempt& attempt);
    void count(Record& record);

    std::mutex mutex_;
    LimitClock now_;
    std::unordered_map<std::string, Record> accounts_;
    std::unordered_map<std::string, Record> holders_;
    KeptByUse<Record> strangers_{kMaxStrangersTracked};  // used when they fail
};

class SignUpRate {
public:
    static constexpr size_t kPerNetwork = 5;
    static constexpr std::chrono::seconds kWindow{10 * 60};

    explicit SignUpRate(LimitClock now) : now_(std::move(now)) {}

    // Counts a sign-up of `client` (its network, ClientNetwork.h: many addresses of one network
    // count as one) when there is room for one; false when its window is full.
    bool admit(const std::string& client);
    // Takes back the latest sign-up of `client` admitted: it made no account.
    void withdraw(const std::string& client);

private:
    // One sign-up of `client` less in the window.
    void uncount(const std::string& client);

    std::mutex mutex_;
    LimitClock now_;
    std::deque<std::pair<std::chrono::system_clock::time_point, std::string>> recent_;  // oldest first
    std::unordered_map<std::string, size_t> perClient_;  // of recent_, by client
};

}  // namespace zt::server
