#include "AppDelegate.h"

#include "DrawerNavigationController.h"
#include "MainViewController.h"
#include "SplashViewController.h"
#include "ZTLogFormatter.h"
#include "account/AccountNavigation.h"
#include "alerts/BadgeManager.h"
#include "alerts/JPushManager.h"
#include "clients/AnalyticsClient.h"
#include "clients/PushClient.h"
#include "clients/QQLoginClient.h"
#include "foundation/AppDirectories.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "network/Reachability.h"
#include "screens/DrawerController.h"
#include "screens/InterfaceFiles.h"
#include "screens/ScreenWindow.h"
#include "services/DeploymentProfile.h"
#include "services/GoodsTableDBHelper.h"
#include "foundation/DispatchQueue.h"
#include "ui/ApplicationWindows.h"
#include "ui/FontCustom.h"
#include "ui/ScreenClass.h"
#include "services/StandardUserDefaultsManager.h"
#include "ui/ImageUtility.h"
#include "graphics/FontPreload.h"
#include "views/DeviceProfile.h"
#include "ui/ViewUtility.h"
#include "services/WifiStatus.h"
#include "foundation/StringTable.h"

namespace zt {

namespace {


AppDelegate* runningDelegate = nullptr;

// What the first screens show (the menu, the splash, the bars and the market tab): rendered on
// background threads while the launch builds those screens, instead of one after another on the
// main thread.
void preloadLaunchImages() {
    // In the order the launch asks for them: the bars' back arrow, the splash, the menu, the tabs.
    preloadImagesNamed({"icon_back", "icon_back_selected", "img_launch_logo", "icon_message_hint", "icon_default_avatar",
                        "img_menuitem_market_normal", "img_menuitem_market_selected", "img_menuitem_optional_normal",
                        "img_menuitem_optional_selected", "img_menuitem_event_normal", "img_menuitem_event_selected",
                        "img_menuitem_equipment_normal", "img_menuitem_equipment_selected", "icon_hint", "icon_search",
                        "icon_search_selected", "icon_more_dots", "img_title_head_unlogin"});
}

// The two faces of the first screens (regular and bold), loaded on background threads while the
// launch builds those screens: every size of a face is laid out at one size, so one layout of each
// weight loads all the text needs; each further layout would only hold the text lock longer. With
// them, the fixed text that the market tab and the tab bar show before any quote arrives, in the
// fonts they show it in, so that building them measures no glyph and their first frame finds the
// glyphs drawn.
void preloadLaunchFonts() {
    preloadFonts({{tabBarFont(), "大市自选Corvessa装备"},
                  {S5BlodFont(), "行情热点市场资讯实盘解说"},
                  {S5Font(), "大市"},
                  {S8Font(), "主要指数--最后更新：无记录"},
                  {S3Font(), "--"},
                  {S9Font(), "-- --"},
                  {S7Font(), "--领涨个股热点板块下拉更新"},
                  {S6Font(), "--"},
                  {S6BoldFont(), "--"},
                  {S8BoldFont(), "--"}},
                 DeviceProfile::current().scale);
}

// The securities table's store opens (on a first launch: is copied from its template) on another
// thread while the first screens are built; the table sync then finds a connection open.
void openGoodsTableStore() {
    DispatchQueue::global()->async([] { GoodsTableDBHelper::sharedGoodsTableDBHelper().getLatestVersion(); });
}

// The "aps" dictionary of a push payload, or an empty one.
Value apsOf(const Value& payload) {
    if (!payload.is_object()) return Value::object();
    auto aps = payload.find("aps");
    return aps != payload.end() && aps->is_object() ? *aps : Value::object();
}

}  // namespace

AppDelegate& AppDelegate::sharedDelegate() { return *runningDelegate; }

bool AppDelegate::hasSharedDelegate() { return runningDelegate != nullptr; }

AppDelegate::AppDelegate(std::shared_ptr<StartupManager> startupManager)
    : startupManager_(std::move(startupManager)) {}

AppDelegate::~AppDelegate() {
    if (runningDelegate == this) {
        runningDelegate = nullptr;
        setIsWifiProvider({});
        setIsWifiProperty({});
        Application::sharedApplication().setLocalNotificationHandler({});
    }
    if (reachability_) reachability_->stopNotifier();
    if (window_) {
        removeApplicationWindow(window_.get());
        window_->setRootViewController(nullptr);
    }
}

double AppDelegate::menuDrawerWidth() { return scaledSize(270); }

bool AppDelegate::willFinishLaunchingWithOptions(const Value&) {
    runningDelegate = this;
    preloadLaunchFonts();
    preloadLaunchImages();
    openGoodsTableStore();
    installLogger();
    startReachability();

    auto menu = InterfaceFiles::instantiateInitial("Menu");
    auto splash = std::make_shared<SplashViewController>(startupManager_);
    drawerController_ = std::make_shared<DrawerController>(splash, menu);
    drawerController_->setShowsShadow(false);
    drawerController_->setMaximumLeftDrawerWidth(menuDrawerWidth());
    drawerController_->setOpenDrawerGestureModeMask(OpenDrawerGesture::BezelPanningCenterView);
    drawerController_->setCloseDrawerGestureModeMask(CloseDrawerGesture::All);
    drawerController_->setBezelRange(50);
    drawerController_->setCenterHiddenInteractionMode(CenterHiddenInteraction::None);

    window_ = std::make_shared<ScreenWindow>();
    window_->setBackgroundColor(Color::white());
    addApplicationWindow(window_);

    std::weak_ptr<AppDelegate> weakSelf = weak_from_this();
    Application::sharedApplication().setLocalNotificationHandler([weakSelf](const LocalNotification& notification) {
        if (auto self = weakSelf.lock()) self->didReceiveLocalNotification(notification);
    });
    return true;
}

bool AppDelegate::didFinishLaunchingWithOptions(const Value& launchOptions) {
    AnalyticsClient::shared().startWithAppkey(DeploymentProfile::current().analyticsKey, AnalyticsClient::Batch, "");

    connectPushClient();
    JPushManager::setUpAtLaunch(launchOptions);

    // The one line the application writes: to the console itself, not through the log sinks.
    writeToConsole("documents: " + AppDirectories::documentsDirectory().string());

    // The account's screens leave for the main tab bar through the drawer, which is ours.
    AccountNavigation::install({[](const ViewController& screen) {
                                    return dynamic_cast<const DrawerNavigationController*>(screen.navigationController()) != nullptr;
                                },
                                [] {
                                    if (hasSharedDelegate()) sharedDelegate().resetCenterViewController();
                                }});

    // Showing the window loads the splash screen, which starts everything else.
    window_->setRootViewController(drawerController_);
    Application::sharedApplication().setApplicationIconBadgeNumber(0);

    if (launchOptions.is_object()) {
        auto remote = launchOptions.find(kLaunchOptionsRemoteNotificationKey);
        if (remote != launchOptions.end()) handleRemoteNotification(*remote);
    }

    StandardUserDefaultsManager::sharedStandardUserDefaultsManager().setUserData(Value(false), "isFirst");
    return true;
}

void AppDelegate::connectPushClient() {
    std::weak_ptr<AppDelegate> weakSelf = weak_from_this();
    PushClient::shared().setCallbacks({
        [weakSelf](const std::string& token) {
            if (auto self = weakSelf.lock()) self->didRegisterForRemoteNotificationsWithDeviceToken(token);
        },
        [weakSelf](const Value& payload) {
            if (auto self = weakSelf.lock()) self->didReceiveRemoteNotification(payload);
        },
    });
}

void AppDelegate::installLogger() {
    Log::removeAllSinks();
    auto console = std::make_shared<ConsoleSink>(stderr, ConsoleSink::Colors::Auto);
    auto formatter = std::make_shared<ZTLogFormatter>();
    console->setFormatter([formatter](const LogMessage& message) { return formatter->formatLogMessage(message); });
    Log::addSink(console);
}

void AppDelegate::startReachability() {
    reachability_ = ReachabilityMonitor::forInternetConnection();
    setIsWifi(reachability_->isReachableViaWifi());
    std::weak_ptr<AppDelegate> weakSelf = weak_from_this();
    reachability_->setReachableCallback([weakSelf](ReachabilityMonitor& monitor) {
        if (auto self = weakSelf.lock()) self->setIsWifi(monitor.isReachableViaWifi());
    });
    reachability_->setUnreachableCallback([weakSelf](ReachabilityMonitor&) {
        if (auto self = weakSelf.lock()) self->setIsWifi(false);
    });
    reachability_->startNotifier();
    // The refresh interval asks for the flag from any thread.
    setIsWifiProvider([weakSelf] {
        auto self = weakSelf.lock();
        return self && self->isWifi();
    });
    setIsWifiProperty(isWifi_.core());
}

const std::shared_ptr<MainViewController>& AppDelegate::mainViewController() {
    if (!mainViewController_) mainViewController_ = std::make_shared<MainViewController>();
    return mainViewController_;
}

void AppDelegate::resetCenterViewController() {
    std::weak_ptr<DrawerController> weakDrawer = drawerController_;
    drawerController_->setCenterViewController(mainViewController(), true, [weakDrawer](bool) {
        if (auto drawer = weakDrawer.lock()) drawer->toggleDrawerSide(DrawerSide::Left, true);
    });
}

void AppDelegate::resetCenterViewController(bool openMenu) {
    std::weak_ptr<DrawerController> weakDrawer = drawerController_;
    drawerController_->setCenterViewController(mainViewController(), false, [weakDrawer, openMenu](bool) {
        if (!openMenu) return;
        if (auto drawer = weakDrawer.lock()) drawer->toggleDrawerSide(DrawerSide::Left, true);
    });
}

void AppDelegate::applicationDidBecomeActive() {
    Application::sharedApplication().setApplicationIconBadgeNumber(0);
}

void AppDelegate::applicationWillEnterForeground() { checkBadge(); }

void AppDelegate::applicationStateChanged(ApplicationState state) {
    auto& application = Application::sharedApplication();
    const ApplicationState before = application.applicationState();
    if (state == before) return;
    if (before == ApplicationState::Active) applicationWillResignActive();
    if (state == ApplicationState::Background) {
        application.setApplicationState(state);
        applicationDidEnterBackground();
        return;
    }
    if (before == ApplicationState::Background) applicationWillEnterForeground();
    application.setApplicationState(state);
    if (state == ApplicationState::Active) applicationDidBecomeActive();
}

std::string AppDelegate::windowTitle() {
    const long badge = Application::sharedApplication().applicationIconBadgeNumber();
    return badge > 0 ? "Zentar (" + std::to_string(badge) + ")" : "Zentar";
}

void AppDelegate::didReceiveRemoteNotification(const Value& payload) { handleRemoteNotification(payload); }

void AppDelegate::didReceiveRemoteNotification(const Value& payload,
                                               const std::function<void(FetchResult)>& completion) {
    handleRemoteNotification(payload);
    if (completion) completion(FetchResult::NewData);
}

void AppDelegate::didReceiveLocalNotification(const LocalNotification& notification) {
    alertMessageOnWindow(notification.alertBody);
}

void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const std::string& deviceToken) {
    PushClient::shared().registerDeviceToken(deviceToken);
}

bool AppDelegate::openURL(const std::string& url, const std::string&, const Value&) { return handleOpenURL(url); }

bool AppDelegate::handleOpenURL(const std::string& url) { return QQLoginClient::shared().handleOpenURL(url); }

void AppDelegate::handleRemoteNotification(const Value& payload) {
    PushClient::shared().handleRemoteNotification(payload);
    checkBadge();

    auto& application = Application::sharedApplication();
    switch (application.applicationState()) {
        case ApplicationState::Active:
            registerLocalNotification(payload);
            break;
        case ApplicationState::Inactive:
            break;  // the user opened the application from the notification
        case ApplicationState::Background: {
            const auto aps = apsOf(payload);
            auto badge = aps.find("badge");
            long number = 0;
            if (badge != aps.end()) {
                if (badge->is_number_integer()) number = badge->get<long>();
                else if (badge->is_string()) number = std::atol(badge->get<std::string>().c_str());
            }
            application.setApplicationIconBadgeNumber(number);
            break;
        }
    }
}

void AppDelegate::registerLocalNotification(const Value& payload) {
    LocalNotification notification;
    notification.fireDate = Clock::wallNow();
    auto aps = apsOf(payload);
    auto alert = aps.find("alert");
    if (alert != aps.end() && alert->is_string()) notification.alertBody = alert->get<std::string>();
    notification.alertAction = localizedString("关闭");
    notification.hasAction = true;
    notification.soundName = "default";
    notification.userInfo = Value{{"key", "value"}};
    Application::sharedApplication().scheduleLocalNotification(notification);
}

void AppDelegate::checkBadge() {
    auto badges = std::make_shared<BadgeManager>();
    badges->requestBadge().subscribe(
        [badges](const Unit&) {
            if (badges->judgeBadge()) NotificationCenter::defaultCenter().post("BadgeNotification");
        },
        [](const Error&) {});
}

}  // namespace zt
