#pragma once
// The application delegate: builds the window with the side drawer (menu on the left, the splash
// screen and later the main tab bar in the centre), installs the console log, follows the Wi-Fi
// state, starts analytics and push registration, and answers the application's state,
// notification and open-URL callbacks. Main thread, except the reachability callbacks.

#include "Application.h"
#include "foundation/Observable.h"
#include "foundation/Value.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace zt {

class DrawerController;
class MainViewController;
class ReachabilityMonitor;
class ScreenWindow;
class StartupManager;
class ViewController;

// The launch-options key of a remote notification that launched the application.
inline constexpr const char* kLaunchOptionsRemoteNotificationKey = "remoteNotification";

class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
public:
    // The running application's delegate (the one launched last).
    static AppDelegate& sharedDelegate();
    static bool hasSharedDelegate();

    // The start-up coordinator defaults to the shared one (tests give each launch its own).
    explicit AppDelegate(std::shared_ptr<StartupManager> startupManager = nullptr);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // ---- launch
    bool willFinishLaunchingWithOptions(const Value& launchOptions);
    bool didFinishLaunchingWithOptions(const Value& launchOptions);

    // ---- application state
    void applicationDidBecomeActive();
    void applicationWillResignActive() {}
    void applicationDidEnterBackground() {}
    void applicationWillEnterForeground();
    void applicationWillTerminate() {}
    // The host's window changed state (focus, minimise): sets the application's state and calls
    // the hooks above that the change crosses.
    void applicationStateChanged(ApplicationState state);
    // The window's title: the display name, with the icon badge number while there is one.
    static std::string windowTitle();

    // ---- notifications and URLs
    void didReceiveRemoteNotification(const Value& payload);
    enum class FetchResult { NewData, NoData, Failed };
    void didReceiveRemoteNotification(const Value& payload, const std::function<void(FetchResult)>& completion);
    void didReceiveLocalNotification(const LocalNotification& notification);
    void didRegisterForRemoteNotificationsWithDeviceToken(const std::string& deviceToken);
    bool openURL(const std::string& url, const std::string& sourceApplication, const Value& annotation);
    bool handleOpenURL(const std::string& url);

    // ---- what others use
    const std::shared_ptr<ScreenWindow>& window() const { return window_; }
    const std::shared_ptr<DrawerController>& drawerController() const { return drawerController_; }
    // Created on first use and kept for the run.
    const std::shared_ptr<MainViewController>& mainViewController();
    // The main tab bar into the centre with the closing animation, then the menu slides open.
    void resetCenterViewController();
    // The main tab bar into the centre without the closing animation; the menu opens after when
    // `openMenu`.
    void resetCenterViewController(bool openMenu);

    bool isWifi() const { return isWifi_.value(); }
    void setIsWifi(bool wifi) { isWifi_.set(wifi); }
    const Observable<bool>& isWifiProperty() const { return isWifi_; }

    // The maximum width of the menu drawer on the current screen class.
    static double menuDrawerWidth();

private:
    void installLogger();
    void startReachability();
    void handleRemoteNotification(const Value& payload);
    void registerLocalNotification(const Value& payload);
    void checkBadge();
    // The push client hands the device token and received payloads to this delegate.
    void connectPushClient();
    // The QQ login client comes over the window and returns through openURL, as QQ would.
    void connectQQClient();

    std::shared_ptr<StartupManager> startupManager_;
    std::shared_ptr<ScreenWindow> window_;
    std::shared_ptr<DrawerController> drawerController_;
    std::shared_ptr<MainViewController> mainViewController_;
    std::shared_ptr<ReachabilityMonitor> reachability_;
    Observable<bool> isWifi_{false};
};

}  // namespace zt
