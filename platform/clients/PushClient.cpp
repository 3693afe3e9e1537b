#include "PushClient.h"

namespace zt {

PushClient& PushClient::shared() {
    static PushClient client;
    return client;
}

void PushClient::setupWithOption(const Value&) {
    std::lock_guard lock(mutex_);
    setUp_ = true;
}

void PushClient::registerForRemoteNotificationTypes(unsigned types) {
    std::lock_guard lock(mutex_);
    types_ = types;
}

void PushClient::registerDeviceToken(std::string token) {
    std::lock_guard lock(mutex_);
    deviceToken_ = std::move(token);
}

void PushClient::handleRemoteNotification(const Value& payload) {
    std::lock_guard lock(mutex_);
    notifications_.push_back(payload);
}

void PushClient::setTags(std::set<std::string> tags, std::string alias) {
    std::lock_guard lock(mutex_);
    tags_ = std::move(tags);
    alias_ = std::move(alias);
    ++tagUpdates_;
}

bool PushClient::isSetUp() const {
    std::lock_guard lock(mutex_);
    return setUp_;
}

unsigned PushClient::registeredTypes() const {
    std::lock_guard lock(mutex_);
    return types_;
}

std::string PushClient::deviceToken() const {
    std::lock_guard lock(mutex_);
    return deviceToken_;
}

std::vector<Value> PushClient::receivedNotifications() const {
    std::lock_guard lock(mutex_);
    return notifications_;
}

std::set<std::string> PushClient::tags() const {
    std::lock_guard lock(mutex_);
    return tags_;
}

std::string PushClient::alias() const {
    std::lock_guard lock(mutex_);
    return alias_;
}

int PushClient::tagUpdates() const {
    std::lock_guard lock(mutex_);
    return tagUpdates_;
}

void PushClient::reset() {
    std::lock_guard lock(mutex_);
    setUp_ = false;
    types_ = 0;
    deviceToken_.clear();
    notifications_.clear();
    tags_.clear();
    alias_.clear();
    tagUpdates_ = 0;
}

}  // namespace zt
