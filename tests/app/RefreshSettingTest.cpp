// The refresh-interval setting: row mapping, what leaving the screen stores, and when
// "refreshTimeIntervalChanged" is posted.

#include "AppTestSupport.h"

#include "app/RefreshSettingViewController.h"
#include "app/RefreshSettingViewModel.h"
#include "foundation/Preferences.h"
#include "screens/DrawerController.h"
#include "foundation/MainLoop.h"
#include "foundation/NotificationCenter.h"
#include "screens/InterfaceFiles.h"
#include "screens/NavigationController.h"
#include "services/StandardUserDefaultsManager.h"
#include "services/WifiStatus.h"

namespace zt::test {
namespace {

class RefreshSettingTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The provider reads the member wifi on every call, so a test can switch networks partway
        // through by assigning it.
        setIsWifiProvider([this] { return wifi; });
        // Counts each posted interval-change notification; posted is what the tests check.
        observer = NotificationCenter::defaultCenter().addObserver(kRefreshTimeIntervalChangedNotification,
                                                                   [this](const Notification&) { ++posted; });
    }
    void TearDown() override {
        // Removed before the base teardown, since the block captures this fixture.
        NotificationCenter::defaultCenter().removeObserver(observer);
        AppTest::TearDown();
    }
    StandardUserDefaultsManager& defaults() { return StandardUserDefaultsManager::sharedStandardUserDefaultsManager(); }
    // The stored settings dictionary, with keys "wifi" and "noWifi".
    Value stored() { return defaults().getDataUpdateTimeSettings(); }
    // One visit of the screen: appear (load), then the user's picks, then leave (store).
    void visit(const std::vector<std::pair<int, int>>& picks = {}) {
        // A fresh model for each visit, so each visit loads from storage like a new appearance of
        // the screen.
        RefreshSettingViewModel model;
        model.initialize();
        for (auto [section, row] : picks) model.selectRow(section, row);
        model.save();
    }

    bool wifi = true;
    int posted = 0;
    NotificationCenter::ObserverId observer = 0;
};

TEST_F(RefreshSettingTest, RowsAndSecondsMapBothWays) {
    // Row r of either section stands for seconds[r]: row 0 is 32767, then 6, 12 and 30.
    const long seconds[] = {32767, 6, 12, 30};
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(RefreshSettingViewModel::updateTimeIntervalForIndexPathRow(row), seconds[row]);
        EXPECT_EQ(RefreshSettingViewModel::indexPathRowForUpdateTimeInterval(seconds[row]), row);
    }
    // Out-of-range rows give 0, and unknown seconds (45) or 0 fall back to row 0.
    EXPECT_EQ(RefreshSettingViewModel::updateTimeIntervalForIndexPathRow(4), 0);
    EXPECT_EQ(RefreshSettingViewModel::indexPathRowForUpdateTimeInterval(45), 0);
    EXPECT_EQ(RefreshSettingViewModel::indexPathRowForUpdateTimeInterval(0), 0);
}

TEST_F(RefreshSettingTest, FirstVisitOnWifiStoresTheShownValuesAndPosts) {
    // With nothing stored, the interval in effect is 30.
    EXPECT_EQ(defaults().getDataUpdateTimeInterval(), 30);
    RefreshSettingViewModel model;
    model.initialize();
    // Default checks: mobile on row 3 (30 s), Wi-Fi on row 2 (12 s).
    EXPECT_EQ(model.noWifiIndexPath(), (IndexPath{0, 3}));
    EXPECT_EQ(model.wifiIndexPath(), (IndexPath{1, 2}));
    model.save();
    // Saving writes both shown values even with no pick; on Wi-Fi the interval in effect goes from
    // 30 to 12, so one notification is posted.
    EXPECT_EQ(stored(), (Value{{"noWifi", 30}, {"wifi", 12}}));
    EXPECT_EQ(defaults().getDataUpdateTimeInterval(), 12);
    EXPECT_EQ(posted, 1);

    visit();  // nothing changed
    EXPECT_EQ(posted, 1);
}

TEST_F(RefreshSettingTest, PostsOnlyWhenTheIntervalOfTheCurrentNetworkChanges) {
    wifi = false;
    // On the mobile network the first save stores noWifi 30, the same as the default already in
    // effect, so nothing is posted.
    visit();  // first visit on the mobile network: 30 before and after
    EXPECT_EQ(posted, 0);

    visit({{1, 1}});  // only the Wi-Fi row: stored, nothing posted
    EXPECT_EQ(stored()["wifi"], 6);
    EXPECT_EQ(posted, 0);

    // Row 0 of section 0 sets noWifi to 32767, which changes the interval on the current network
    // and posts.
    visit({{0, 0}});  // the mobile row in effect
    EXPECT_EQ(stored()["noWifi"], 32767);
    EXPECT_EQ(posted, 1);

    visit({{0, 0}});  // the checked row again: same value
    EXPECT_EQ(posted, 1);

    wifi = true;
    // Back on Wi-Fi, the interval in effect is the stored Wi-Fi value 6 picked earlier.
    EXPECT_EQ(defaults().getDataUpdateTimeInterval(), 6);
}

TEST_F(RefreshSettingTest, IntervalStoredAsTextChecksItsRow) {
    // Values stored as text are read as numbers: "12" checks Wi-Fi row 2 and "6" checks mobile row
    // 1.
    defaults().setUserData(Value{{"wifi", "12"}, {"noWifi", "6"}}, "updateTimeInterval");
    RefreshSettingViewModel model;
    model.initialize();
    EXPECT_EQ(model.wifiIndexPath(), (IndexPath{1, 2}));
    EXPECT_EQ(model.noWifiIndexPath(), (IndexPath{0, 1}));
    EXPECT_EQ(defaults().getDataUpdateTimeInterval(), 12);
    // Leaving without a pick keeps the intervals; the interval of the network is unchanged.
    model.save();
    EXPECT_EQ(defaults().getDataUpdateTimeInterval(), 12);
    EXPECT_EQ(posted, 0);
}

TEST_F(RefreshSettingTest, UnknownStoredIntervalSurvivesAVisitUnlessReplaced) {
    defaults().setUserData(Value{{"wifi", 45}, {"noWifi", 30}, {"extra", "kept"}}, "updateTimeInterval");
    RefreshSettingViewModel model;
    model.initialize();
    // An unknown 45 checks row 0 but is not replaced by row 0's 32767.
    EXPECT_EQ(model.wifiIndexPath(), (IndexPath{1, 0}));
    model.save();
    // Saving with no pick keeps 45 and the unrelated "extra" key, so nothing changes and nothing
    // is posted.
    EXPECT_EQ(stored(), (Value{{"wifi", 45}, {"noWifi", 30}, {"extra", "kept"}}));
    EXPECT_EQ(posted, 0);

    // Picking row 3 replaces 45 with 30; on Wi-Fi that changes the interval in effect and posts.
    visit({{1, 3}});
    EXPECT_EQ(stored()["wifi"], 30);
    EXPECT_EQ(posted, 1);
}

TEST_F(RefreshSettingTest, ScreenChecksRowsOnAppearanceAndStoresTapsWhenLeft) {
    pointLookupNowhere();
    launch();
    ASSERT_TRUE(waitForMainTabBar(std::chrono::seconds(10)));
    settle();
    wifi = true;
    // The refresh screen is pushed onto a navigation controller rooted at settings, so the pop
    // below is what leaves it and makes it store.
    auto navigation = std::make_shared<NavigationController>(InterfaceFiles::instantiate("Menu", "Settings"));
    delegate_->drawerController()->setCenterViewController(navigation, false);
    settle();
    auto screen = std::dynamic_pointer_cast<RefreshSettingViewController>(InterfaceFiles::instantiate("Menu", "RefreshSetting"));
    navigation->push(screen, false);
    settle();

    // The qualified call uses the base class's tableView.
    auto& table = *screen->BaseTableViewController::tableView();
    auto checked = [&](IndexPath path) {
        auto cell = std::dynamic_pointer_cast<RefreshSettingTableViewCell>(table.cellForRow(path));
        return cell && cell->checkImageView->isHighlighted();
    };
    // As on a first visit, the default rows are checked.
    EXPECT_TRUE(checked({0, 3}));
    EXPECT_TRUE(checked({1, 2}));
    EXPECT_FALSE(checked({1, 1}));

    // A tap on the Wi-Fi row of 6 seconds moves the check within its section only.
    auto rect = table.rectForRow({1, 1});
    // 20 points in from the row's left edge, at its vertical middle, in window coordinates.
    auto point = table.convertPointToWindow({rect.origin.x + 20, rect.origin.y + rect.size.height / 2});
    delegate_->window()->tap(point);
    settle();
    EXPECT_TRUE(checked({1, 1}));
    EXPECT_FALSE(checked({1, 2}));
    EXPECT_TRUE(checked({0, 3}));
    EXPECT_FALSE(defaults().userSettings()->contains("updateTimeInterval"));  // stored only on leaving

    // Leaving stores both sections; the Wi-Fi interval went from 12 to 6 on the current network,
    // so one notification is posted.
    navigation->pop(false);
    settle();
    EXPECT_EQ(stored(), (Value{{"noWifi", 30}, {"wifi", 6}}));
    EXPECT_EQ(posted, 1);
}

}  // namespace
}  // namespace zt::test
