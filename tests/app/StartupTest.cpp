// Start-up on the test clock against the local quote server: the paths from the splash screen to
// the main tab bar.

#include "AppTestSupport.h"

#include "app/MainViewController.h"
#include "app/SplashViewController.h"
#include "foundation/MainLoop.h"
#include "screens/DrawerController.h"
#include "screens/NavigationController.h"
#include "services/ServiceCatalogue.h"
#include "services/SocketService.h"
#include "services/StandardUserDefaultsManager.h"

namespace zt::test {
namespace {

// Fixture for these start-up tests; it adds one launch helper that later tests reuse to reach a
// state where only the splash time-out can end start-up.
class StartupTest : public AppTest {
protected:
    // Launches with the lookup answered by a reply that fails its check, and returns once the
    // lookup has been answered: the splash then waits on its time-out alone.
    void launchWithBadLookupReply(server::QuoteServer& server) {
        // The wrongLookupLength fault makes the lookup service's reply fail the client's check, so
        // the lookup neither succeeds nor reports a failure.
        server.faults().set(server::kLookupService, server::Fault{.wrongLookupLength = true});
        launch();
        // Waits in loop time, up to 10 seconds, until the server's journal shows the lookup was
        // asked for.
        ASSERT_TRUE(MainLoop::shared().runUntil(
            [&] { return !server.journal().entriesFor(server::kLookupService).empty(); }, std::chrono::seconds(10)));
        // A predicate that never holds makes runUntil spin the loop for the full 300 ms, so the
        // bad reply is handled before the caller moves the test clock.
        MainLoop::shared().runUntil([] { return false; }, std::chrono::milliseconds(300));
    }
};

TEST_F(StartupTest, LookupAndTableSyncEndOnTheMarketTabWithoutToast) {
    auto& server = startServer();
    auto& delegate = launch();
    // The cast gives a non-null pointer only when the drawer's centre is the splash screen, the
    // state straight after launch.
    EXPECT_TRUE(std::dynamic_pointer_cast<SplashViewController>(delegate.drawerController()->centerViewController()));

    ASSERT_TRUE(waitForMainTabBar());
    EXPECT_FALSE(toastText());
    EXPECT_EQ(delegate.drawerController()->openSide(), DrawerSide::None);

    auto& main = *delegate.mainViewController();
    ASSERT_EQ(main.viewControllers().size(), 4u);
    EXPECT_EQ(main.selectedIndex(), 0);
    // Expected titles in tab order; index 0, the first title, is the selected tab.
    const char* titles[] = {"大市", "自选", "Corvessa", "装备"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(main.viewControllers()[i]->tabBarItem().title(), titles[i]);

    auto& defaults = StandardUserDefaultsManager::sharedStandardUserDefaultsManager();
    // The browser server recorded on success must be the loopback address and the port of this
    // test's server.
    auto bs = defaults.getBrowerServer();
    ASSERT_TRUE(bs);
    EXPECT_EQ((*bs)["ip"], "127.0.0.1");
    EXPECT_EQ((*bs)["port"], server.port());
    auto last = defaults.getLastLBServer();
    ASSERT_TRUE(last);
    EXPECT_EQ((*last)["host"], "127.0.0.1");

    // The time-out does not fire after start-up has ended.
    settle(std::chrono::seconds(6));
    EXPECT_FALSE(toastText());
}

TEST_F(StartupTest, LookupReplyFailingItsCheckIsSilentUntilTheTimeOut) {
    auto& server = startServer();
    ASSERT_NO_FATAL_FAILURE(launchWithBadLookupReply(server));
    // Advancing 4900 ms and then 100 ms more shows the time-out fires after 4900 ms and no later
    // than 5000 ms of test time.
    clock_.advance(std::chrono::milliseconds(4900));
    // Drain runs the work that became due on the advanced clock before the checks.
    MainLoop::shared().drain();
    EXPECT_FALSE(mainTabBarIsCenter());
    EXPECT_FALSE(toastText());
    // With the lookup unresolved, no goods table page is ever asked for.
    EXPECT_TRUE(server.journal().entriesFor(kServiceGoodsTable).empty());
    clock_.advance(std::chrono::milliseconds(100));
    MainLoop::shared().drain();
    EXPECT_TRUE(mainTabBarIsCenter());
    EXPECT_EQ(toastText(), std::optional<std::string>("网络发生错误，连接异常"));
}

TEST_F(StartupTest, TableSyncEndingAfterTheTimeOutChangesNothing) {
    auto& server = startServer();
    // Delaying the table pages by 1500 ms keeps the sync running while the test clock is moved to
    // the time-out.
    server.faults().set(kServiceGoodsTable, server::Fault{.delay = std::chrono::milliseconds(1500)});
    auto& delegate = launch();
    ASSERT_TRUE(MainLoop::shared().runUntil(
        [&] { return !server.journal().entriesFor(kServiceGoodsTable).empty(); }, std::chrono::seconds(10)));
    // Five seconds of test time fire the time-out while the table pages are still held back.
    clock_.advance(std::chrono::seconds(5));
    MainLoop::shared().drain();
    ASSERT_TRUE(mainTabBarIsCenter());
    EXPECT_EQ(toastText(), std::optional<std::string>("网络发生错误，连接异常"));
    auto center = delegate.drawerController()->centerViewController();
    settle(std::chrono::seconds(3));  // the toast goes
    ASSERT_FALSE(toastText());

    // The pages come in late and the sync ends: no second toast, no second change of the centre.
    server.faults().clear(kServiceGoodsTable);
    // 2500 ms of loop time is longer than the 1500 ms delay, so the late pages arrive and the sync
    // ends within this wait.
    MainLoop::shared().runUntil([] { return false; }, std::chrono::milliseconds(2500));
    settle();
    EXPECT_FALSE(toastText());
    // The centre is compared by pointer, so any replacement of the view controller fails this
    // check, even one of the same type.
    EXPECT_EQ(delegate.drawerController()->centerViewController(), center);
}

TEST_F(StartupTest, ASecondStartupSequenceMakesNoSecondLookup) {
    auto& server = startServer();
    auto startup = std::make_shared<StartupManager>();
    startup->doStartupSequence();
    // Two back-to-back calls on one manager; the lookup count at the end must still be one.
    startup->doStartupSequence();
    ASSERT_TRUE(MainLoop::shared().runUntil(
        [&] { return !server.journal().entriesFor(kServiceGoodsTable).empty(); }, std::chrono::seconds(10)));
    // The extra 300 ms give a second lookup, if one were sent, time to reach the journal before it
    // is counted.
    MainLoop::shared().runUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(server.journal().entriesFor(server::kLookupService).size(), 1u);
}

TEST_F(StartupTest, NoLookupAndNoStoredServerFailsAtOnce) {
    startServer();  // stands behind the built-in addresses, so only the start-up's own toast shows
    pointLookupNowhere();
    auto& delegate = launch();
    ASSERT_TRUE(MainLoop::shared().runUntil([&] { return mainTabBarIsCenter(); }, std::chrono::seconds(10)));
    EXPECT_EQ(toastText(), std::optional<std::string>("远程服务不可用"));
    // A failed start-up stores no browser server.
    EXPECT_FALSE(StandardUserDefaultsManager::sharedStandardUserDefaultsManager().getBrowerServer());
    EXPECT_EQ(delegate.mainViewController()->selectedIndex(), 0);
}

// Both start-up toasts come from the string table: the lookup's failure and the time-out.
TEST_F(StartupTest, TheLookupFailureToastGoesThroughTheStringTable) {
    // The marking must exist before launch so that strings drawn from the table during start-up
    // carry its mark.
    StringTableMarking marking;
    startServer();
    pointLookupNowhere();
    launch();
    ASSERT_TRUE(MainLoop::shared().runUntil([&] { return mainTabBarIsCenter(); }, std::chrono::seconds(10)));
    ASSERT_TRUE(toastText());
    // unmarked returns each given text that did not come through the string table, labelled "no
    // lookup"; join prints them when the check fails.
    const auto unmarked = marking.unmarked({*toastText()}, "no lookup");
    EXPECT_TRUE(unmarked.empty()) << StringTableMarking::join(unmarked);
}

TEST_F(StartupTest, TheTimeOutToastGoesThroughTheStringTable) {
    StringTableMarking marking;
    auto& server = startServer();
    ASSERT_NO_FATAL_FAILURE(launchWithBadLookupReply(server));
    // Advancing by the constant itself keeps this test tied to the splash's real time-out.
    clock_.advance(SplashViewController::kStartupTimeout);
    MainLoop::shared().drain();
    ASSERT_TRUE(toastText());
    const auto unmarked = marking.unmarked({*toastText()}, "time-out");
    EXPECT_TRUE(unmarked.empty()) << StringTableMarking::join(unmarked);
}

TEST_F(StartupTest, NoLookupFallsBackToTheLastServer) {
    auto& server = startServer();
    auto& defaults = StandardUserDefaultsManager::sharedStandardUserDefaultsManager();
    // A stored last server pointing at this test's server lets start-up go on without a lookup, so
    // no toast shows and its port becomes the browser server's.
    defaults.setUserData(Value{{"host", "127.0.0.1"}, {"port", server.port()}}, "lastLBServer");
    pointLookupNowhere();
    launch();
    ASSERT_TRUE(waitForMainTabBar());
    EXPECT_FALSE(toastText());
    auto bs = defaults.getBrowerServer();
    ASSERT_TRUE(bs);
    EXPECT_EQ((*bs)["port"], server.port());
}

TEST_F(StartupTest, FailedTablePageEndsAtTheTimeOut) {
    auto& server = startServer();
    // The refuse fault makes the table service turn every page request away.
    server.faults().set(kServiceGoodsTable, server::Fault{.refuse = true});
    launch();
    // The page has been asked for and has failed; start-up waits for its time-out.
    ASSERT_TRUE(MainLoop::shared().runUntil(
        [&] { return !server.journal().entriesFor(kServiceGoodsTable).empty(); }, std::chrono::seconds(10)));
    MainLoop::shared().runUntil([] { return false; }, std::chrono::milliseconds(300));
    // A failed page alone does not end start-up; only the time-out does.
    EXPECT_FALSE(mainTabBarIsCenter());

    clock_.advance(std::chrono::milliseconds(4900));
    MainLoop::shared().drain();
    EXPECT_FALSE(mainTabBarIsCenter());
    EXPECT_FALSE(toastText());

    clock_.advance(std::chrono::milliseconds(100));
    MainLoop::shared().drain();
    EXPECT_TRUE(mainTabBarIsCenter());
    EXPECT_EQ(toastText(), std::optional<std::string>("网络发生错误，连接异常"));
}

TEST_F(StartupTest, LookupNotificationOfAnotherClientIsIgnored) {
    auto startup = std::make_shared<StartupManager>();
    // Records each failure message the manager reports to its delegate.
    struct Recorder : StartupManagerDelegate {
        std::vector<std::string> failures;
        void startupFailedWithError(const std::string& message) override { failures.push_back(message); }
    };
    auto recorder = std::make_shared<Recorder>();
    startup->setDelegate(recorder);
    pointLookupNowhere();
    startup->doStartupSequence();
    int other = 0;
    // The notification is posted with an object other than this manager's lookup client, so the
    // manager must not report it.
    NotificationCenter::defaultCenter().post(kDidUnGotLBHostAndIpNotification, &other);
    EXPECT_TRUE(recorder->failures.empty());
    // The manager's own lookup to nowhere fails later and brings exactly one failure message.
    ASSERT_TRUE(MainLoop::shared().runUntil([&] { return !recorder->failures.empty(); }, std::chrono::seconds(10)));
    EXPECT_EQ(recorder->failures, std::vector<std::string>{"远程服务不可用"});
}

}  // namespace
}  // namespace zt::test
