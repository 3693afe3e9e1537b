// The application delegate: launch set-up, notifications, application states and URLs.

#include "AppTestSupport.h"

#include "app/Application.h"
#include "clients/AnalyticsClient.h"
#include "clients/PushClient.h"
#include "clients/QQLoginClient.h"
#include "foundation/AppDirectories.h"
#include "foundation/Log.h"
#include "foundation/MainLoop.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Preferences.h"
#include "network/Reachability.h"
#include "screens/DrawerController.h"
#include "services/DeploymentProfile.h"
#include "services/StandardUserDefaultsManager.h"
#include "services/WifiStatus.h"

namespace zt::test {
namespace {

// Every delegate test starts with the address lookup pointed at a loopback port that refuses
// connections, and counts each "BadgeNotification" posted on the default centre.
class AppDelegateTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // Only the lookup and the push endpoint are changed, so no launch in these tests reaches a
        // host unless the test calls startServer, which rewrites the whole profile.
        pointLookupNowhere();
        // The observer is added before any launch, so badge notifications posted during start-up
        // are counted too; the lambda captures this, so TearDown must remove it.
        observer = NotificationCenter::defaultCenter().addObserver("BadgeNotification", [this](const Notification&) { ++badges; });
    }
    void TearDown() override {
        // Removed before AppTest::TearDown drains the main loop, so no notification posted during
        // that drain reaches this fixture's counter.
        NotificationCenter::defaultCenter().removeObserver(observer);
        AppTest::TearDown();
    }
    // Badge notifications seen since SetUp; launch may already have posted some, so tests compare
    // it with a snapshot rather than with zero.
    int badges = 0;
    NotificationCenter::ObserverId observer = 0;
};

TEST_F(AppDelegateTest, LaunchSetsUpDrawerPushAnalyticsAndPreferences) {
    // The documents path goes to the console itself; the log sinks see nothing of it.
    std::FILE* console = std::tmpfile();
    // The temporary file takes the console only for the launch, and is detached again before it is
    // read, so nothing else can write into it afterwards.
    setConsoleStream(console);
    auto& delegate = launch();
    setConsoleStream(nullptr);
    // Writing left the file position at the end; without the rewind fgets would read nothing and
    // the assertion would fail.
    std::rewind(console);
    char line[4096] = {};
    // fgets stops after the first newline, which is why the expected text ends in "\n".
    ASSERT_TRUE(std::fgets(line, sizeof line, console));
    std::fclose(console);
    EXPECT_EQ(std::string(line), "documents: " + AppDirectories::documentsDirectory().string() + "\n");

    auto& drawer = *delegate.drawerController();
    EXPECT_FALSE(drawer.showsShadow());
    EXPECT_EQ(drawer.maximumLeftDrawerWidth(), 270);
    EXPECT_EQ(drawer.openDrawerGestureModeMask(), OpenDrawerGesture::BezelPanningCenterView);
    EXPECT_EQ(drawer.closeDrawerGestureModeMask(), CloseDrawerGesture::All);
    EXPECT_EQ(drawer.bezelRange(), 50);
    EXPECT_EQ(drawer.centerHiddenInteractionMode(), CenterHiddenInteraction::None);

    EXPECT_TRUE(AnalyticsClient::shared().isStarted());
    EXPECT_EQ(AnalyticsClient::shared().policy(), AnalyticsClient::Batch);
    // The key is the deployment profile's, and it must be 24 characters long.
    EXPECT_EQ(AnalyticsClient::shared().appKey(), DeploymentProfile::current().analyticsKey);
    EXPECT_EQ(AnalyticsClient::shared().appKey().size(), 24u);
    EXPECT_EQ(AnalyticsClient::shared().channel(), "");
    EXPECT_EQ(PushClient::shared().registeredTypes(), 7u);
    EXPECT_EQ(PushClient::shared().tags(), (std::set<std::string>{"GUEST", "MSG_ON", "ALARM_ON", "GROUP_ON"}));
    // Both first-launch flags read false once launch has returned.
    EXPECT_EQ(Preferences::standard().value("isFirst"), Value(false));
    EXPECT_FALSE(StandardUserDefaultsManager::sharedStandardUserDefaultsManager().getIsAppFirstLoaded());
}

TEST_F(AppDelegateTest, WifiFlagFollowsTheNetwork) {
    auto& delegate = launch();
    EXPECT_TRUE(delegate.isWifi());
    EXPECT_TRUE(currentIsWifi());
    NetworkConditions::shared().setWifi(false);
    // The flag follows the network through the main loop, so the test runs the loop until it
    // changes, failing after 5 seconds of real time.
    ASSERT_TRUE(MainLoop::shared().runUntil([&] { return !delegate.isWifi(); }, std::chrono::seconds(5)));
    EXPECT_FALSE(currentIsWifi());
    NetworkConditions::shared().setWifi(true);
    // Wi-Fi stays set while the network becomes unreachable, and the flag still has to drop.
    NetworkConditions::shared().setReachable(false);
    ASSERT_TRUE(MainLoop::shared().runUntil([&] { return !delegate.isWifi(); }, std::chrono::seconds(5)));
    NetworkConditions::shared().setReachable(true);
    ASSERT_TRUE(MainLoop::shared().runUntil([&] { return delegate.isWifi(); }, std::chrono::seconds(5)));
}

TEST_F(AppDelegateTest, WindowStatesCrossTheirHooksAndTheTitleCarriesTheBadge) {
    auto& delegate = launch();
    auto& application = Application::sharedApplication();
    std::vector<long> told;
    // Records each badge number the application passes to its handler.
    application.setIconBadgeHandler([&](long badge) { told.push_back(badge); });
    application.setApplicationIconBadgeNumber(3);
    // The title is built from the display name set in AppTest::SetUp, with the badge in brackets
    // when it is not zero.
    EXPECT_EQ(AppDelegate::windowTitle(), "Zentar (3)");
    struct Step {
        ApplicationState state;
        long badge;  // the icon's number after the change
    } steps[] = {
        {ApplicationState::Inactive, 3},    // the focus went: nothing else
        {ApplicationState::Background, 3},  // minimised
        {ApplicationState::Inactive, 3},    // restored, not yet in front
        {ApplicationState::Active, 0},      // in front again: the badge is cleared
    };
    // Each state goes through the delegate; the application takes it, and only the move to Active
    // clears the badge, so the first three steps keep 3.
    for (const auto& step : steps) {
        delegate.applicationStateChanged(step.state);
        EXPECT_EQ(application.applicationState(), step.state);
        EXPECT_EQ(application.applicationIconBadgeNumber(), step.badge);
    }
    EXPECT_EQ(AppDelegate::windowTitle(), "Zentar");
    // Four state changes and one assignment, yet only 3 and 0 were reported: setting the same
    // number again reaches no handler.
    EXPECT_EQ(told, (std::vector<long>{3, 0})) << "only changes are told";
    // The application is shared between tests, so the handler that captures this test's `told`
    // must not stay installed.
    application.setIconBadgeHandler({});
}

TEST_F(AppDelegateTest, RemoteNotificationByApplicationState) {
    startServer();  // so the market tab's requests raise no toast of their own
    auto& delegate = launch();
    ASSERT_TRUE(waitForMainTabBar(std::chrono::seconds(10)));
    settle(std::chrono::seconds(3));  // the start-up toast goes
    auto& application = Application::sharedApplication();
    const Value payload{{"aps", {{"alert", "平安银行 到达预警价"}, {"badge", 3}}}};

    application.setApplicationState(ApplicationState::Active);
    // With the application active, the alert shows as a toast and one local notification is
    // scheduled with the alert action and user info checked below.
    delegate.didReceiveRemoteNotification(payload);
    MainLoop::shared().drain();
    EXPECT_EQ(toastText(), std::optional<std::string>("平安银行 到达预警价"));
    ASSERT_EQ(application.scheduledLocalNotifications().size(), 1u);
    EXPECT_EQ(application.scheduledLocalNotifications()[0].alertAction, "关闭");
    EXPECT_EQ(application.scheduledLocalNotifications()[0].userInfo, (Value{{"key", "value"}}));
    // Moves the test clock 3 seconds so the toast has gone before the next case expects none.
    settle(std::chrono::seconds(3));

    application.setApplicationState(ApplicationState::Inactive);
    // Inactive, with an empty completion handler: no toast appears and the badge is cleared.
    delegate.didReceiveRemoteNotification(payload, {});
    MainLoop::shared().drain();
    EXPECT_FALSE(toastText());
    EXPECT_EQ(application.applicationIconBadgeNumber(), 0);

    application.setApplicationState(ApplicationState::Background);
    bool completed = false;
    // In the background the completion is checked straight after the call, with no drain, so it
    // has to run inside the call itself.
    delegate.didReceiveRemoteNotification(payload, [&](AppDelegate::FetchResult) { completed = true; });
    EXPECT_TRUE(completed);
    EXPECT_EQ(application.applicationIconBadgeNumber(), 3);
    // A payload without "aps" brings the badge back to 0.
    delegate.didReceiveRemoteNotification(Value{{"other", 1}});
    EXPECT_EQ(application.applicationIconBadgeNumber(), 0);
    // One received notification for each of the four calls above, whichever overload made it.
    EXPECT_EQ(PushClient::shared().receivedNotifications().size(), 4u);

    application.setApplicationState(ApplicationState::Active);
    application.setApplicationIconBadgeNumber(5);
    delegate.applicationDidBecomeActive();
    EXPECT_EQ(application.applicationIconBadgeNumber(), 0);
}

TEST_F(AppDelegateTest, EnteringTheForegroundPostsTheBadgeOnlyWithUnreadRecords) {
    startServer();
    auto& delegate = launch();
    ASSERT_TRUE(waitForMainTabBar(std::chrono::seconds(10)));
    // Everything the server can report is already viewed.
    for (const char* kind : {"msg", "alarm", "zuhe"})
        Preferences::standard().setValue(kind, Value{{"maxid", 2000000000}, {"isviewed", 1}});
    auto replyHandled = [](int wanted, const int& counter) {
        MainLoop::shared().runUntil([&] { return counter >= wanted; }, std::chrono::seconds(2));
    };
    // Snapshot taken after launch, because start-up itself may already have posted badges.
    const int before = badges;
    delegate.applicationWillEnterForeground();
    // Waits for one more badge or 2 seconds; the result is ignored, so when none comes it simply
    // waits out the time the server's reply needs.
    replyHandled(before + 1, badges);
    EXPECT_EQ(badges, before);
    // An alarm record with maxid 3 that is not viewed gives exactly one posted badge on the next
    // foreground.
    Preferences::standard().setValue("alarm", Value{{"maxid", 3}, {"isviewed", 0}});
    delegate.applicationWillEnterForeground();
    replyHandled(before + 1, badges);
    EXPECT_EQ(badges, before + 1);
}

// Whether an opened address is taken is the QQ client's answer: only the answer of an
// authorisation that waits for one, in the client's own return scheme.
TEST_F(AppDelegateTest, OpenedURLsGoToTheQQClientAlone) {
    auto& delegate = launch();
    // Records each login callback as a word, so the test can check which ones ran and in what
    // order.
    struct Recorder : QQLoginClientDelegate {
        void tencentDidLogin() override { calls.push_back("login"); }
        void tencentDidNotLogin(bool cancelled) override { calls.push_back(cancelled ? "cancelled" : "failed"); }
        void tencentDidNotNetWork() override { calls.push_back("no network"); }
        std::vector<std::string> calls;
    } recorder;
    QQLoginClient client("386027514", &recorder);
    const std::string answer = "tencent386027514://qzapp/authorize?result=success&openid=OPEN%201&access_token=T";
    EXPECT_FALSE(delegate.handleOpenURL(answer));  // nobody waits
    // The script's answer waits on the main queue, so the test's answer comes first.
    QQLoginClient::setScript("no-network");
    // The authorisation now waits; the "no-network" script would answer it later on the main
    // queue.
    ASSERT_TRUE(client.authorize({"get_user_info"}, true));
    // Neither an address in another scheme nor one in another client's return scheme is taken,
    // even when it comes from the QQ application.
    EXPECT_FALSE(delegate.openURL("https://example.com/", "com.apple.mobilesafari", Value()));
    EXPECT_FALSE(delegate.openURL("tencent123456789://qzapp/authorize?result=success", "com.tencent.mqq", Value()));
    // The waiting authorisation takes its own answer; the open id "OPEN%201" is percent-decoded to
    // "OPEN 1".
    EXPECT_TRUE(delegate.openURL(answer, "com.tencent.mqq", Value()));
    EXPECT_EQ(client.openId(), std::optional<std::string>("OPEN 1"));
    EXPECT_EQ(client.accessToken(), std::optional<std::string>("T"));
    EXPECT_FALSE(delegate.handleOpenURL(answer));  // answered once
    MainLoop::shared().drain();
    // After draining, only "login" was recorded: the scripted no-network answer adds no call once
    // the test's answer has ended the authorisation.
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"login"});
    // The script is static state of the client, so it is set back for the tests that follow.
    QQLoginClient::setScript("installed");
}

}  // namespace
}  // namespace zt::test
