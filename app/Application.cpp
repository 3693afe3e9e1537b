/*
 * Implements the shared application as one function-local instance holding its state, badge
 * number, scheduled local notifications, opened addresses and the two handlers; reset() puts every
 * one of these back to a freshly started application.
 */
#include "Application.h"

#include "foundation/DispatchQueue.h"
#include "foundation/Log.h"

#include <algorithm>
#include <cctype>

namespace zt {

Application& Application::sharedApplication() {
    static Application application;
    return application;
}

void Application::setApplicationIconBadgeNumber(long number) {
    // Setting the number it already holds returns early, so the badge handler hears only real
    // changes.
    if (number == badgeNumber_) return;
    badgeNumber_ = number;
    if (badgeHandler_) badgeHandler_(number);
}

void Application::scheduleLocalNotification(LocalNotification notification) {
    scheduled_.push_back(notification);
    // Every notification stays in the scheduled list; it is also delivered only while active with
    // a handler set, through a copy of the handler taken now and called later on the main queue.
    if (state_ != ApplicationState::Active || !localHandler_) return;
    auto handler = localHandler_;
    DispatchQueue::main()->async([handler, notification] { handler(notification); });
}

void Application::setLocalNotificationHandler(std::function<void(const LocalNotification&)> handler) {
    localHandler_ = std::move(handler);
}

bool Application::canOpenURL(const std::string& url) {
    std::string lower = url.substr(0, 8);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const bool web = lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
    return web && url.find_first_of(" \t\r\n") == std::string::npos;
}

bool Application::openURL(const std::string& url) {
    if (!canOpenURL(url)) {
        ZT_LOG_WARN("not opening an address that is no web address");
        return false;
    }
    opened_.push_back(url);
    ZT_LOG_INFO("opening " << url);
    return true;
}

void Application::reset() {
    state_ = ApplicationState::Active;
    badgeNumber_ = 0;
    scheduled_.clear();
    localHandler_ = nullptr;
    badgeHandler_ = nullptr;
    opened_.clear();
}

}  // namespace zt
