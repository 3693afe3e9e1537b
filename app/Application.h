#pragma once
// The running application as this host offers it: its state, the icon badge number, local
// notifications and the opening of URLs outside the application. Main thread.

#include "foundation/Clock.h"
#include "foundation/Value.h"

#include <functional>
#include <string>
#include <vector>

namespace zt {

enum class ApplicationState { Active, Inactive, Background };

struct LocalNotification {
    WallTime fireDate;
    std::string alertBody;
    std::string alertAction;
    bool hasAction = false;
    std::string soundName;
    Value userInfo;
};

class Application {
public:
    static Application& sharedApplication();

    ApplicationState applicationState() const { return state_; }
    void setApplicationState(ApplicationState state) { state_ = state; }

    long applicationIconBadgeNumber() const { return badgeNumber_; }
    void setApplicationIconBadgeNumber(long number);
    // Told of every change of the badge number (the host shows it in the window's title).
    void setIconBadgeHandler(std::function<void(long)> handler) { badgeHandler_ = std::move(handler); }

    // Schedules the notification; one that falls due while the application is active is handed to
    // the local-notification handler on the main queue.
    void scheduleLocalNotification(LocalNotification notification);
    void setLocalNotificationHandler(std::function<void(const LocalNotification&)> handler);
    const std::vector<LocalNotification>& scheduledLocalNotifications() const { return scheduled_; }

    // Only web addresses (http and https) leave the application.
    static bool canOpenURL(const std::string& url);
    // Opens the address outside the application when it can; returns whether it did.
    bool openURL(const std::string& url);
    const std::vector<std::string>& openedURLs() const { return opened_; }

    // Back to a freshly started application (tests).
    void reset();

private:
    ApplicationState state_ = ApplicationState::Active;
    long badgeNumber_ = 0;
    std::vector<LocalNotification> scheduled_;
    std::function<void(const LocalNotification&)> localHandler_;
    std::function<void(long)> badgeHandler_;
    std::vector<std::string> opened_;
};

}  // namespace zt
