#include "LoginLimits.h"

#include <algorithm>

namespace zt::server {

std::chrono::seconds LoginBackOff::pauseLeft(const std::string& account) {
    std::lock_guard lock(mutex_);
    auto found = records_.find(account);
    if (found == records_.end()) return std::chrono::seconds(0);
    auto left = std::chrono::ceil<std::chrono::seconds>(found->second.until - now_());
    return std::max(left, std::chrono::seconds(0));
}

void LoginBackOff::failed(const std::string& account) {
    std::lock_guard lock(mutex_);
    // A flood of made-up names must not grow the table without end: past the cap it starts afresh,
    // which only forgets counts that nobody could use to get in.
    if (records_.size() >= kMaxAccountsTracked && !records_.contains(account)) records_.clear();
    Record& record = records_[account];
    ++record.failures;
    if (record.failures < kFreeFailures) return;
    const int doublings = std::min(record.failures - kFreeFailures, 20);
    auto pause = std::min<std::chrono::seconds>(kFirstPause * (1LL << doublings), kLongestPause);
    record.until = now_() + pause;
}

void LoginBackOff::succeeded(const std::string& account) {
    std::lock_guard lock(mutex_);
    records_.erase(account);
}

bool SignUpRate::admit() {
    std::lock_guard lock(mutex_);
    const auto now = now_();
    while (!recent_.empty() && recent_.front() <= now - kWindow) recent_.pop_front();
    if (recent_.size() >= kPerWindow) return false;
    recent_.push_back(now);
    return true;
}

}  // namespace zt::server
