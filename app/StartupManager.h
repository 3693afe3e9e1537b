#pragma once
// The start-up sequence: applies the bar appearance, creates the core singletons, finds the
// service server through the load-balancer lookup, stores it for the request layer and starts the
// market clock and the securities-table sync. Its delegate (the splash screen) hears how it ended.
// Main thread.

#include "foundation/NotificationCenter.h"

#include <memory>
#include <string>

namespace zt {

class SocketService;

class StartupManagerDelegate {
public:
    virtual ~StartupManagerDelegate() = default;
    virtual void startupComplete() {}
    virtual void startupFailedWithError(const std::string& /*message*/) {}
};

class StartupManager : public std::enable_shared_from_this<StartupManager> {
public:
    // The one coordinator of the run, created on first use.
    static StartupManager& sharedStartupManager();

    // Prefer sharedStartupManager(); tests make their own with std::make_shared. Registers for the
    // two lookup notifications for its whole life.
    StartupManager();
    ~StartupManager();
    StartupManager(const StartupManager&) = delete;
    StartupManager& operator=(const StartupManager&) = delete;

    void doStartupSequence();
    // Tells the delegate, if any.
    void startupComplete();
    void startupFailedWithError(const std::string& message);

    std::weak_ptr<StartupManagerDelegate> delegate() const { return delegate_; }
    void setDelegate(std::weak_ptr<StartupManagerDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::string& errorString() const { return errorString_; }

    // The lookup client, once the first lookup has started.
    const std::shared_ptr<SocketService>& socketService() const { return socketService_; }

    static constexpr const char* kRemoteServiceUnavailable = "远程服务不可用";

private:
    void didReceiveNotification(const Notification& notification);
    void startServices();

    std::shared_ptr<SocketService> socketService_;
    std::weak_ptr<StartupManagerDelegate> delegate_;
    std::string errorString_;
    NotificationCenter::ObserverId gotObserver_ = 0;
    NotificationCenter::ObserverId unGotObserver_ = 0;
};

}  // namespace zt
