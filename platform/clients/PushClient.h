#pragma once
// The push-notification service client. This stand-in keeps what the application hands it (launch
// options, the notification types asked for, the device token, received notifications, the tags
// and alias of the device) so that the rest of the system and its tests can see it.

#include "foundation/Value.h"

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace zt {

class PushClient {
public:
    // Notification types the application registers for.
    enum Type : unsigned { Badge = 1, Sound = 2, Alert = 4 };

    static PushClient& shared();

    void setupWithOption(const Value& launchOptions);
    void registerForRemoteNotificationTypes(unsigned types);
    void registerDeviceToken(std::string token);
    void handleRemoteNotification(const Value& payload);
    // Sends the device's tags and alias to the service; the outcome is not reported.
    void setTags(std::set<std::string> tags, std::string alias);

    bool isSetUp() const;
    unsigned registeredTypes() const;
    std::string deviceToken() const;
    std::vector<Value> receivedNotifications() const;
    std::set<std::string> tags() const;
    std::string alias() const;
    // How many times tags and alias were sent.
    int tagUpdates() const;

    // Forgets everything (tests).
    void reset();

private:
    mutable std::mutex mutex_;
    bool setUp_ = false;
    unsigned types_ = 0;
    std::string deviceToken_;
    std::vector<Value> notifications_;
    std::set<std::string> tags_;
    std::string alias_;
    int tagUpdates_ = 0;
};

}  // namespace zt
