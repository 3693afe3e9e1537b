// The settings screen: rows by account, heights, its own row actions and the logout.

#include "AppTestSupport.h"

#include "account/AccountSession.h"
#include "app/Application.h"
#include "app/DrawerNavigationController.h"
#include "app/SettingsViewController.h"
#include "app/ZTIntroductionPagerViewController.h"
#include "account/UserAccountManager.h"
#include "alerts/WarnSettingManager.h"
#include "clients/PushClient.h"
#include "foundation/MainLoop.h"
#include "foundation/Preferences.h"
#include "screens/DrawerController.h"
#include "screens/InterfaceFiles.h"
#include "ui/BaseNavigationTitleView.h"

namespace zt::test {
namespace {

// The guest type gets the guest token; any other type gets a fixed member token.
UserModelPtr accountOfType(int type, const std::string& userName) {
    auto account = std::make_shared<UserModel>();
    account->setAccountType(type);
    account->setUserName(userName);
    account->setToken(type == kAccountTypeGuest ? kGuestToken : "token-2");
    return account;
}

class SettingsTest : public AppTest {
protected:
    std::shared_ptr<SettingsViewController> settings;
    std::shared_ptr<DrawerNavigationController> navigation;

    // Opens settings as the menu does, so the centre becomes a DrawerNavigationController with
    // settings at its root; a failed ASSERT here returns only from this helper, leaving the
    // members possibly null.
    void openSettings() {
        pointLookupNowhere();
        launch();
        ASSERT_TRUE(waitForMainTabBar(std::chrono::seconds(10)));
        settle();
        auto& drawer = *delegate_->drawerController();
        PresentingSegue::perform(*drawer.leftDrawerViewController(), InterfaceFiles::instantiate("Menu", "Settings"));
        settle();
        navigation = std::dynamic_pointer_cast<DrawerNavigationController>(drawer.centerViewController());
        ASSERT_TRUE(navigation);
        settings = std::dynamic_pointer_cast<SettingsViewController>(navigation->viewControllers().front());
        ASSERT_TRUE(settings);
    }
    // Row counts per section as the live table reports them.
    std::vector<int> rowCounts() {
        std::vector<int> counts;
        auto& table = *settings->tableView();
        for (int section = 0; section < table.numberOfSections(); ++section) counts.push_back(table.numberOfRows(section));
        return counts;
    }
};

TEST_F(SettingsTest, RowsFollowTheAccount) {
    struct Case {
        int type;
        const char* userName;
        std::vector<int> rows;
    } cases[] = {
        {kAccountTypeGuest, "", {3, 1, 0, 0}},
        {kAccountTypeDebug, "debugger", {3, 1, 0, 1}},
        {2, "13812345678", {3, 1, 3, 0}},
        {kAccountTypeQQ, "", {3, 1, 3, 0}},
    };
    // One model serves all cases, since the row counts follow whichever account is current when
    // they are read.
    SettingsViewModel model;
    for (const auto& c : cases) {
        setCurrentAccount(accountOfType(c.type, c.userName));
        std::vector<int> rows;
        // A guest sees only sections 0 and 1; the debug account adds one row in section 3;
        // members, by phone or QQ, get three rows in section 2.
        for (int section = 0; section < 4; ++section) rows.push_back(model.numberOfRowsInSection(section));
        EXPECT_EQ(rows, c.rows) << "type " << c.type;
        // Sections outside 0 to 3, on either side, report no rows.
        EXPECT_EQ(model.numberOfRowsInSection(4), 0);
        EXPECT_EQ(model.numberOfRowsInSection(-1), 0);
    }
}

TEST_F(SettingsTest, GuestSeesTwoSectionsWithHeightsOfTheScreenClass) {
    openSettings();
    EXPECT_EQ(rowCounts(), (std::vector<int>{3, 1, 0, 0}));
    auto& table = *settings->tableView();
    // Sections with no rows get no header or footer height.
    EXPECT_EQ(settings->heightForHeader(table, 0), 18.0);
    EXPECT_EQ(settings->heightForHeader(table, 2), 0.0);
    EXPECT_EQ(settings->heightForFooter(table, 0), 15.0);
    EXPECT_EQ(settings->heightForFooter(table, 3), 0.0);
    EXPECT_EQ(settings->messageStateLabel->text(), "");
    auto title = std::dynamic_pointer_cast<BaseNavigationTitleView>(settings->navigationItem().titleView());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->titleLabel()->text(), "系统设置");

    // Heights follow the current profile on each call: header and footer are 18 and 15 on base, 20
    // and 17 on medium, 23 and 19 on large.
    DeviceProfile::setCurrent(DeviceProfile::large());
    EXPECT_EQ(settings->heightForHeader(table, 0), 23.0);
    EXPECT_EQ(settings->heightForFooter(table, 1), 19.0);
    DeviceProfile::setCurrent(DeviceProfile::medium());
    EXPECT_EQ(settings->heightForHeader(table, 0), 20.0);
    EXPECT_EQ(settings->heightForFooter(table, 1), 17.0);
}

TEST_F(SettingsTest, LogoutAsksFirstAndThenEmptiesTheAccountRowsAndTheAlertStore) {
    setCurrentAccount(accountOfType(2, "13812345678"));
    openSettings();
    EXPECT_EQ(rowCounts(), (std::vector<int>{3, 1, 3, 0}));
    EXPECT_EQ(settings->userNameLabel->text(), "138****5678");
    auto settingsOfOne = std::make_shared<WarningDetailModel>();
    settingsOfOne->goodsId = 600000;
    // Local alert settings and a "WarnTimeKey" entry are filled in so the test can see the logout
    // clear them.
    WarnSettingManager::sharedManager().addWarn(settingsOfOne);  // held locally; not sent unless subscribed
    Preferences::standard().setValue("WarnTimeKey", Value::object());

    auto& table = *settings->tableView();
    // Row 2 of section 2 is the logout row; choosing it only brings up the alert, tagged 1.
    settings->didSelectRow(table, {2, 2});
    ASSERT_TRUE(settings->logoutAlert());
    EXPECT_EQ(settings->logoutAlert()->message(), "注销之后无法与云端进行自选股同步，确认注销？");
    EXPECT_EQ(settings->logoutAlert()->tag(), 1);
    // Button 1 dismisses the alert without logging out: still signed in, rows unchanged.
    settings->logoutAlert()->clickButton(1);  // "取消"
    EXPECT_TRUE(UserAccountManager::sharedUserAccountManager().didLogin());
    EXPECT_EQ(rowCounts(), (std::vector<int>{3, 1, 3, 0}));

    settings->didSelectRow(table, {2, 2});
    ASSERT_EQ(settings->logoutAlert()->buttonTitleAtIndex(settings->logoutAlert()->cancelButtonIndex()), "确定");
    // The button at cancelButtonIndex carries the title "确定" and logs out: the member rows go, the
    // alert settings and "WarnTimeKey" are cleared, and the push tags include "GUEST".
    settings->logoutAlert()->clickButton(settings->logoutAlert()->cancelButtonIndex());
    EXPECT_FALSE(UserAccountManager::sharedUserAccountManager().didLogin());
    EXPECT_EQ(rowCounts(), (std::vector<int>{3, 1, 0, 0}));
    EXPECT_TRUE(WarnSettingManager::sharedManager().warnModelArray().empty());
    EXPECT_FALSE(Preferences::standard().contains("WarnTimeKey"));
    EXPECT_TRUE(PushClient::shared().tags().contains("GUEST"));
}

TEST_F(SettingsTest, UserGuideAndReviewRows) {
    openSettings();
    auto& table = *settings->tableView();
    // Row 1 pushes the user guide onto the same navigation controller.
    settings->didSelectRow(table, {0, 1});
    settle();
    auto guide = std::dynamic_pointer_cast<ZTIntroductionPagerViewController>(navigation->viewControllers().back());
    ASSERT_TRUE(guide);
    auto title = std::dynamic_pointer_cast<BaseNavigationTitleView>(guide->navigationItem().titleView());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->titleLabel()->text(), "用户指南");
    navigation->pop(false);

    // Row 2 opens the review page URL instead of pushing a screen; openedURLs records it.
    settings->didSelectRow(table, {0, 2});
    EXPECT_EQ(Application::sharedApplication().openedURLs(), std::vector<std::string>{SettingsViewController::reviewPageURL()});

    settings->didSelectRow(table, {0, 0});  // the interface file's row: the refresh interval
    settle();
    // The refresh screen is pushed on top of settings, making two controllers, since the guide was
    // popped.
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
}

}  // namespace
}  // namespace zt::test
