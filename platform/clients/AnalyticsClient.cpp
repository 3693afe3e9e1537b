/*
 * Keeps the app key, report policy and channel of the one process-wide client under a mutex.
 * startWithAppkey sets all three and the started flag in one locked step, and each getter copies a
 * single value out under the same lock.
 */
#include "AnalyticsClient.h"

namespace zt {

AnalyticsClient& AnalyticsClient::shared() {
    static AnalyticsClient client;
    return client;
}

void AnalyticsClient::startWithAppkey(std::string appKey, ReportPolicy policy, std::string channel) {
    std::lock_guard lock(mutex_);
    started_ = true;
    appKey_ = std::move(appKey);
    policy_ = policy;
    channel_ = std::move(channel);
}

bool AnalyticsClient::isStarted() const {
    std::lock_guard lock(mutex_);
    return started_;
}

std::string AnalyticsClient::appKey() const {
    std::lock_guard lock(mutex_);
    return appKey_;
}

AnalyticsClient::ReportPolicy AnalyticsClient::policy() const {
    std::lock_guard lock(mutex_);
    return policy_;
}

std::string AnalyticsClient::channel() const {
    std::lock_guard lock(mutex_);
    return channel_;
}

}  // namespace zt
