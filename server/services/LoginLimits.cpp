/*
 * Counts failed password checks and admitted sign-ups so that callers can refuse guessing and bulk
 * account creation. LoginBackOff keeps records in three tables: holders_, accounts_ and the
 * bounded strangers_. find picks the table an attempt belongs to, and count raises that record's
 * failures and pause. SignUpRate keeps admitted sign-ups oldest first beside a count per client,
 * and the two always change together. Public methods take the mutex, while find, count and uncount
 * expect it to be held already.
 */
#include "LoginLimits.h"

#include "store/Secrets.h"

#include <algorithm>

namespace zt::server {

std::string LoginBackOff::boundedName(const std::string& name) {
    // Past the bound a name is kept as its digest; the "#" keeps it apart from a name of that length.
    if (name.size() <= kLongestName) return name;
    std::string bounded = "#";
    bounded += secretDigest(name);
    return bounded;
}

LoginBackOff::Record* LoginBackOff::find(const LoginAttempt& attempt) {
    // A holder, when given, is looked up alone, so the name's record never pauses a proven device.
    // For names, peek leaves a stranger's place in the use order unchanged, since only failures
    // count as use.
    if (!attempt.holder.empty()) {
        auto found = holders_.find(attempt.holder);
        return found == holders_.end() ? nullptr : &found->second;
    }
    const std::string name = boundedName(attempt.account);
    if (auto found = accounts_.find(name); found != accounts_.end()) return &found->second;
    return strangers_.peek(name);
}

std::chrono::seconds LoginBackOff::pauseLeft(const LoginAttempt& attempt) {
    std::lock_guard lock(mutex_);
    const Record* record = find(attempt);
    if (!record) return std::chrono::seconds(0);
    // Rounds up, so 1.2 s left reads as 2 s and a pause never shows as zero before it ends. An
    // expired or unset `until` gives zero.
    auto left = std::chrono::ceil<std::chrono::seconds>(record->until - now_());
    return std::max(left, std::chrono::seconds(0));
}

void LoginBackOff::count(Record& record) {
    ++record.failures;
    if (record.failures < kFreeFailures) return;
    // With kFreeFailures 5, the fifth failure pauses 2 s, the sixth 4 s and the ninth 32 s. From
    // the fourteenth, 2 s times 512 passes kLongestPause, so 900 s holds. The cap of 20 bounds the
    // shift however many failures pile up.
    const int doublings = std::min(record.failures - kFreeFailures, 20);
    auto pause = std::min<std::chrono::seconds>(kFirstPause * (1LL << doublings), kLongestPause);
    record.until = now_() + pause;
}

void LoginBackOff::failed(const LoginAttempt& attempt, bool isAccount) {
    std::lock_guard lock(mutex_);
    if (!attempt.holder.empty()) {
        // Only valid keys and tokens get here, and a member has few: the table is as bounded as they are.
        count(holders_[attempt.holder]);
        return;
    }
    std::string name = boundedName(attempt.account);
    if (isAccount) {
        strangers_.forget(name);  // a name that became an account since
        count(accounts_[name]);
        return;
    }
    count(strangers_.use(name));
}

void LoginBackOff::succeeded(const LoginAttempt& attempt) {
    std::lock_guard lock(mutex_);
    if (!attempt.holder.empty()) {
        holders_.erase(attempt.holder);
        return;
    }
    accounts_.erase(boundedName(attempt.account));
}

void LoginBackOff::carry(const std::string& from, const std::string& to) {
    std::lock_guard lock(mutex_);
    auto found = holders_.find(from);
    if (found == holders_.end()) return;
    holders_[to] = found->second;
    holders_.erase(found);
}

size_t LoginBackOff::strangersTracked() {
    std::lock_guard lock(mutex_);
    return strangers_.size();
}

bool SignUpRate::admit(const std::string& client) {
    std::lock_guard lock(mutex_);
    const auto now = now_();
    // An entry exactly kWindow old is already out: one admitted at t stops counting at t plus 600
    // s.
    while (!recent_.empty() && recent_.front().first <= now - kWindow) {
        uncount(recent_.front().second);
        recent_.pop_front();
    }
    size_t& fromClient = perClient_[client];
    if (fromClient >= kPerNetwork) return false;
    ++fromClient;
    recent_.emplace_back(now, client);
    return true;
}

void SignUpRate::withdraw(const std::string& client) {
    std::lock_guard lock(mutex_);
    auto latest = std::find_if(recent_.rbegin(), recent_.rend(), [&](const auto& each) { return each.second == client; });
    if (latest == recent_.rend()) return;
    // base() of a reverse iterator points one past its element, so std::next first makes this
    // erase the matching entry itself.
    recent_.erase(std::next(latest).base());
    uncount(client);
}

void SignUpRate::uncount(const std::string& client) {
    // A count that reaches zero is erased, so perClient_ holds only clients with sign-ups in the
    // window.
    if (auto found = perClient_.find(client); found != perClient_.end() && --found->second == 0) perClient_.erase(found);
}

}  // namespace zt::server
