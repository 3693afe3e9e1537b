// The frame's screens on the three screen classes, written as PNGs under the test's scratch folder
// (png/<class>-<screen>.png) for a person to look at.

#include "AppTestSupport.h"

#include "app/DrawerNavigationController.h"
#include "app/MainViewController.h"
#include "app/SettingsViewController.h"
#include "foundation/MainLoop.h"
#include "screens/DrawerController.h"
#include "screens/InterfaceFiles.h"
#include "screens/NavigationController.h"
#include "screens/Overlay.h"

namespace zt::test {
namespace {

// Parameterised by screen-class name; each shot is named <class>-<screen>.
class ScreenshotTest : public AppTest, public ::testing::WithParamInterface<const char*> {
protected:
    DeviceProfile profile() const {
        std::string name = GetParam();
        // Any name other than "large" or "medium" gives the base profile.
        return name == "large" ? DeviceProfile::large() : name == "medium" ? DeviceProfile::medium() : DeviceProfile::base();
    }
    void shootAs(const std::string& screen) { shoot(std::string(GetParam()) + "-" + screen); }
};

TEST_P(ScreenshotTest, FrameScreens) {
    DeviceProfile::setCurrent(profile());
    startServer();
    auto& delegate = launch();
    const auto size = delegate.window()->bounds().size;
    // The window has the profile's screen width, which shows the profile was applied before
    // launch.
    EXPECT_EQ(size.width, profile().screenSize().width);
    // The splash is shot right after launch, before waiting for the tab bar.
    shootAs("01-splash");

    ASSERT_TRUE(waitForMainTabBar());
    settle();
    auto& main = *delegate.mainViewController();
    EXPECT_EQ(main.selectedIndex(), 0);
    shootAs("02-main-tab-bar");

    auto& drawer = *delegate.drawerController();
    drawer.openDrawerSide(DrawerSide::Left, true);
    settle();
    // Fully open, the centre is moved aside by exactly the drawer width.
    EXPECT_EQ(drawer.centerOffset(), AppDelegate::menuDrawerWidth());
    shootAs("03-side-menu");

    PresentingSegue::perform(*drawer.leftDrawerViewController(), InterfaceFiles::instantiate("Menu", "Settings"));
    settle();
    auto navigation = std::dynamic_pointer_cast<NavigationController>(drawer.centerViewController());
    ASSERT_TRUE(navigation);
    shootAs("04-settings");

    // Screens are pushed one at a time onto settings; 07 is shot after the loop because the user
    // guide is shown through the settings screen, not instantiated by identifier.
    const std::pair<const char*, const char*> screens[] = {
        {"RefreshSetting", "05-refresh-interval"}, {"PushSetting", "06-push-settings"}, {"ResetServerDebug", "08-server-debug"},
        {"AboutUs", "09-about"}, {"FeedBack", "10-feedback"}};
    for (const auto& [identifier, name] : screens) {
        auto screen = InterfaceFiles::instantiate("Menu", identifier);
        navigation->push(screen, false);
        settle();
        // Shot once it has loaded: the feedback page shows its progress overlay until its form is in.
        EXPECT_TRUE(MainLoop::shared().runUntil([&] { return !Overlay::find(*screen->view()); }, std::chrono::seconds(5)))
            << name;
        shootAs(name);
        // Popping returns to the settings root before the next push, so each shot has the same
        // stack below it.
        navigation->pop(false);
        settle();
    }
    auto settings = std::dynamic_pointer_cast<SettingsViewController>(navigation->viewControllers().front());
    ASSERT_TRUE(settings);
    settings->showUserGuide();
    settle();
    shootAs("07-user-guide");
}

INSTANTIATE_TEST_SUITE_P(ScreenClasses, ScreenshotTest, ::testing::Values("base", "medium", "large"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace zt::test
