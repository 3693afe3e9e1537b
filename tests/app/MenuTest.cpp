// The side menu: guest and member states following the account, the unread dot, and the drawer
// navigation back to the main tab bar.

#include "AppTestSupport.h"
#include "../ui/TouchDriver.h"

#include "account/AccountSession.h"
#include "alerts/WarningListViewController.h"
#include "app/DrawerNavigationController.h"
#include "app/MainViewController.h"
#include "app/MenuViewController.h"
#include "foundation/MainLoop.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Preferences.h"
#include "screens/DrawerController.h"
#include "screens/InterfaceFiles.h"

namespace zt::test {
namespace {

// Fixture for the side-menu tests; the helpers only prepare a launch that reaches the main tab bar
// and build a signed-in account.
class MenuTest : public AppTest {
protected:
    // pointLookupNowhere runs before launch so it holds for the whole start; the assertion fails
    // the test if the tab bar is not up within 10 seconds, and settle lets the launch transitions
    // finish before any check.
    void launchToMainTabBar() {
        pointLookupNowhere();
        launch();
        ASSERT_TRUE(waitForMainTabBar(std::chrono::seconds(10)));
        settle();
    }
    // Builds a member account (type 2, with a token and account id); the tests below show that the
    // menu displays the nickname when one is set, and the masked userName otherwise.
    static UserModelPtr member(const std::string& userName, const std::string& nick = "") {
        auto account = std::make_shared<UserModel>();
        account->setAccountType(2);
        account->setToken("token-1");
        account->setAccountId(815);
        account->setUserName(userName);
        account->setNickName(nick);
        return account;
    }
};

TEST_F(MenuTest, FollowsTheAccountAtOnce) {
    launchToMainTabBar();
    auto& screen = menu();
    // The menu's view is already loaded once the tab bar is up, though the drawer is closed, so
    // its labels can be checked directly.
    ASSERT_TRUE(screen.isViewLoaded());
    // Guest state: no name shown, both buttons usable and an avatar image set.
    EXPECT_TRUE(screen.usernameLabel->isHidden());
    ASSERT_EQ(screen.btns.size(), 2u);
    for (auto& button : screen.btns) EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(screen.avatarImage->image());

    auto account = member("13812345678");
    // drain runs the queued main-loop work so that the menu's reaction to the account change is
    // applied before the checks.
    setCurrentAccount(account);
    MainLoop::shared().drain();
    EXPECT_FALSE(screen.usernameLabel->isHidden());
    // A phone-number user name is shown with its middle four digits masked: 13812345678 becomes
    // 138****5678.
    EXPECT_EQ(screen.usernameLabel->text(), "138****5678");
    // While signed in, both buttons are disabled.
    for (auto& button : screen.btns) EXPECT_FALSE(button->isEnabled());

    // The nickname is changed on the current account object without setting the account again, and
    // the label still updates, so the menu follows the account object itself.
    account->setNickName("老张");
    MainLoop::shared().drain();
    EXPECT_EQ(screen.usernameLabel->text(), "老张");

    setCurrentAccount(member("zhang.san@example.com"));
    MainLoop::shared().drain();
    EXPECT_EQ(screen.usernameLabel->text(), "z***@example.com");

    // Logout returns the menu to the guest state and clears the label text as well as hiding it.
    logoutAccount();
    MainLoop::shared().drain();
    EXPECT_TRUE(screen.usernameLabel->isHidden());
    EXPECT_EQ(screen.usernameLabel->text(), "");
    for (auto& button : screen.btns) EXPECT_TRUE(button->isEnabled());
    // A nickname change of the account that went away changes nothing.
    account->setNickName("旧账号");
    MainLoop::shared().drain();
    EXPECT_EQ(screen.usernameLabel->text(), "");
}

TEST_F(MenuTest, UnreadDotShowsOnTheNotificationAndFollowsTheRecordsWhenShown) {
    launchToMainTabBar();
    auto& screen = menu();
    auto& drawer = *delegate_->drawerController();
    EXPECT_TRUE(screen.messageHintImageView->isHidden());

    // The notification alone sets the dot, whatever is stored.
    NotificationCenter::defaultCenter().post("BadgeNotification");
    MainLoop::shared().drain();
    EXPECT_FALSE(screen.messageHintImageView->isHidden());  // also while the menu is closed

    // Opening the drawer recomputes the dot from the stored message record and overrides the
    // notification: with no "msg" entry the dot goes away.
    drawer.openDrawerSide(DrawerSide::Left, true);
    settle();
    EXPECT_TRUE(screen.messageHintImageView->isHidden());  // nothing unread is stored
    drawer.closeDrawer(true);
    settle();

    // A stored "msg" record with isviewed 0 makes the dot show on the next opening.
    Preferences::standard().setValue("msg", Value{{"maxid", 12}, {"isviewed", 0}});
    drawer.openDrawerSide(DrawerSide::Left, true);
    settle();
    EXPECT_FALSE(screen.messageHintImageView->isHidden());
}

TEST_F(MenuTest, MenuEntryTakesTheCentreAndItsBackButtonReturnsWithTheMenuOpen) {
    launchToMainTabBar();
    auto& drawer = *delegate_->drawerController();
    drawer.openDrawerSide(DrawerSide::Left, true);
    settle();

    // Performing a menu segue replaces the drawer's centre with a navigation controller holding
    // the destination, and closes the drawer.
    PresentingSegue::perform(menu(), InterfaceFiles::instantiate("Menu", "AboutUs"));
    settle();
    auto navigation = std::dynamic_pointer_cast<DrawerNavigationController>(drawer.centerViewController());
    ASSERT_TRUE(navigation);
    EXPECT_EQ(drawer.openSide(), DrawerSide::None);
    // The destination's root gets a left bar item for going back.
    auto back = navigation->viewControllers().front()->navigationItem().leftBarButtonItem();
    ASSERT_TRUE(back);

    // A second destination replaces the first.
    PresentingSegue::perform(menu(), InterfaceFiles::instantiate("Menu", "Settings"));
    settle();
    auto second = std::dynamic_pointer_cast<DrawerNavigationController>(drawer.centerViewController());
    ASSERT_TRUE(second);
    // Each entry gets a new navigation controller; it is not pushed onto the previous one.
    EXPECT_NE(second, navigation);

    // The back item's custom view is a Button, so its action can be fired directly with
    // TouchUpInside.
    auto button = std::dynamic_pointer_cast<Button>(second->viewControllers().front()->navigationItem().leftBarButtonItem()->customView());
    ASSERT_TRUE(button);
    button->sendActions(ControlEvent::TouchUpInside);
    settle();
    // Going back restores the main tab bar as centre and leaves the menu open, as it was when the
    // entry was chosen.
    EXPECT_TRUE(mainTabBarIsCenter());
    EXPECT_EQ(drawer.openSide(), DrawerSide::Left);

    // Resetting the centre closes the open menu.
    delegate_->resetCenterViewController(false);
    settle();
    EXPECT_EQ(drawer.openSide(), DrawerSide::None);
}

// A menu entry answers on its whole row across the open drawer, as a phone's menu row does: a
// finger right of "预警设置" opens the alert list, on every screen class.
TEST_F(MenuTest, AnEntryAnswersAcrossItsWholeRow) {
    // Each pass launches a fresh app for one screen class; the delegate is reset at the end of the
    // pass so the next launch starts anew.
    for (const auto& profile : {DeviceProfile::base(), DeviceProfile::medium(), DeviceProfile::large()}) {
        SCOPED_TRACE(profile.name);
        DeviceProfile::setCurrent(profile);
        launchToMainTabBar();
        auto& drawer = *delegate_->drawerController();
        Button* entry = openMenuEntry("预警设置");
        ASSERT_TRUE(entry);
        // Halfway between the title's end and the drawer's edge.
        const double titleEnd = entry->convertPointToWindow({entry->titleRect().maxX(), 0}).x;
        const double y = entry->convertPointToWindow(entry->bounds().center()).y;
        // Worked example: with a drawer width of 270 and a title ending at x 150, the tap lands at
        // x 210.
        const Point right{(titleEnd + AppDelegate::menuDrawerWidth()) / 2, y};
        // Keeps the tap at least 20 points past the title's end, so a hit there shows that the row
        // takes the touch, not the title text.
        ASSERT_GT(right.x, titleEnd + 20);
        TouchDriver(*delegate_->window()).tap(right);
        settle();
        auto navigation = std::dynamic_pointer_cast<DrawerNavigationController>(drawer.centerViewController());
        ASSERT_TRUE(navigation);
        EXPECT_TRUE(std::dynamic_pointer_cast<WarningListViewController>(navigation->viewControllers().front()));
        // The entry acts like any other: the centre holds the alert list and the drawer is closed.
        EXPECT_EQ(drawer.openSide(), DrawerSide::None);
        // Dropping the delegate and draining tears the app down before the next profile is set.
        delegate_.reset();
        MainLoop::shared().drain();
    }
}

TEST_F(MenuTest, OnlyAPanFromTheLeftEdgeOpensTheMenu) {
    launchToMainTabBar();
    auto& window = *delegate_->window();
    auto& drawer = *delegate_->drawerController();
    // Drives a 200-point rightward swipe in ten 20-point steps, advancing the test clock 16 ms per
    // step (160 ms in all), then ends it at fromX + 200.
    auto pan = [&](double fromX) {
        window.sendTouch(TouchPhase::Began, 1, {fromX, 300});
        for (int step = 1; step <= 10; ++step) {
            clock_.advance(std::chrono::milliseconds(16));
            window.sendTouch(TouchPhase::Moved, 1, {fromX + step * 20.0, 300});
        }
        window.sendTouch(TouchPhase::Ended, 1, {fromX + 200, 300});
        settle();
    };
    // A pan starting at x 160 leaves the drawer closed; one starting at x 30 opens it.
    pan(160);
    EXPECT_EQ(drawer.openSide(), DrawerSide::None);
    pan(30);
    EXPECT_EQ(drawer.openSide(), DrawerSide::Left);
}

TEST_F(MenuTest, DrawerWidthFollowsTheScreenClass) {
    struct Case {
        DeviceProfile profile;
        double width;
    } cases[] = {{DeviceProfile::large(), 348}, {DeviceProfile::medium(), 302}, {DeviceProfile::base(), 270}};
    // Width and avatar size are read from the current profile on each call, so switching profiles
    // without a relaunch changes them at once.
    for (const auto& c : cases) {
        DeviceProfile::setCurrent(c.profile);
        EXPECT_EQ(AppDelegate::menuDrawerWidth(), c.width) << c.profile.name;
        EXPECT_EQ(MenuViewController::avatarSize(), c.profile.screenClass() == ScreenClass::Large ? 83
                                                    : c.profile.screenClass() == ScreenClass::Medium ? 72 : 64);
    }
}

}  // namespace
}  // namespace zt::test
