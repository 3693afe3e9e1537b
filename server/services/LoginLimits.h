#pragma once
// Limits on guessing passwords and on creating accounts in bulk. Safe from any thread.
//
// LoginBackOff: an account's first few failed logins in a row cost nothing; after them each further
// attempt must wait a pause that doubles with every failure (up to a quarter of an hour), and an
// attempt made during the pause is refused unchecked, so that the right password is not accepted
// either. A successful login clears the account's record.
//
// SignUpRate: at most so many new accounts in a sliding window, whoever asks.

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace zt::server {

using LimitClock = std::function<std::chrono::system_clock::time_point()>;

class LoginBackOff {
public:
    static constexpr int kFreeFailures = 5;
    static constexpr std::chrono::seconds kFirstPause{2};
    static constexpr std::chrono::seconds kLongestPause{15 * 60};
    static constexpr size_t kMaxAccountsTracked = 100000;

    explicit LoginBackOff(LimitClock now) : now_(std::move(now)) {}

    // How long the account must still wait before an attempt is checked (zero: not at all).
    std::chrono::seconds pauseLeft(const std::string& account);
    void failed(const std::string& account);
    void succeeded(const std::string& account);

private:
    struct Record {
        int failures = 0;
        std::chrono::system_clock::time_point until{};
    };
    std::mutex mutex_;
    LimitClock now_;
    std::map<std::string, Record> records_;
};

class SignUpRate {
public:
    static constexpr size_t kPerWindow = 20;
    static constexpr std::chrono::seconds kWindow{10 * 60};

    explicit SignUpRate(LimitClock now) : now_(std::move(now)) {}

    // Counts a sign-up when there is room for one; false when the window is full.
    bool admit();

private:
    std::mutex mutex_;
    LimitClock now_;
    std::deque<std::chrono::system_clock::time_point> recent_;
};

}  // namespace zt::server
