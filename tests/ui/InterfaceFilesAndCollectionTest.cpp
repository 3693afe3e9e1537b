/*
 * Checks that interface files are chosen by the current screen class and turned into screens, that
 * pushed screens hide the tab bar, that a collection screen is active only while shown, and that a
 * dash separator cell draws its dashes. InterfaceFiles keeps screen factories by file name. A
 * storyboard name gets no suffix on the base profile, "~p6" on medium and "~plus" on large, and
 * the matching factory is called on each instantiation. ScopedDeviceProfile sets the profile for a
 * block and restores it after. Screen checks drain the MainLoop or advance a TestClock so deferred
 * appearance and animations finish first.
 */
#include "ui/BaseScreens.h"
#include "ui/ColorCustom.h"
#include "ui/DashSeparatorCells.h"
#include "ui/StoryboardZentar.h"
#include "ui/ViewControllerUtility.h"
#include "ui/ViewUtility.h"

#include "ScreenProfile.h"

#include "foundation/MainLoop.h"
#include "screens/NavigationController.h"
#include "screens/ScreenWindow.h"
#include "screens/TabBarController.h"

#include <gtest/gtest.h>

namespace zt {

// A screen class whose interface file is named after it.
class NibTestViewController : public ViewController {};

namespace {

using test::ScopedDeviceProfile;

// The title records which factory built the screen, so the checks can tell which variant was
// chosen.
ViewControllerPtr titled(const std::string& title) {
    auto screen = std::make_shared<ViewController>();
    screen->setTitle(title);
    return screen;
}

// "Quotes" in its three variants, each telling which one it is.
void registerQuotesFile() {
    // Each variant gets an initial screen and a "Detail" screen whose titles name the variant.
    for (const char* suffix : {"", "~p6", "~plus"}) {
        const std::string file = std::string("Quotes") + suffix;
        // file is captured by copy because it is local to each pass of the loop.
        InterfaceFiles::registerInitialScreen(file, [file] { return titled(file); });
        InterfaceFiles::registerScreen(file, "Detail", [file] { return titled(file + "/Detail"); });
    }
}

TEST(InterfaceFilesTest, StoryboardTakesTheVariantOfTheScreenClass) {
    registerQuotesFile();
    struct Case {
        DeviceProfile profile;
        const char* initial;
        const char* detail;
    } cases[] = {
        {DeviceProfile::base(), "Quotes", "Quotes/Detail"},
        {DeviceProfile::medium(), "Quotes~p6", "Quotes~p6/Detail"},
        {DeviceProfile::large(), "Quotes~plus", "Quotes~plus/Detail"},
        // The mode alone decides, without the fonts' scale test.
        {test::profileWithMode(1242, 2208, 2), "Quotes~plus", "Quotes~plus/Detail"},
    };
    // For each profile, both the initial and the Detail screen must come from the same variant.
    // Repeated calls must give distinct screens.
    for (const auto& c : cases) {
        ScopedDeviceProfile scoped(c.profile);
        auto storyboard = zentarStoryboardWithName("Quotes");
        EXPECT_EQ(storyboard.instantiateInitialViewController()->title(), c.initial);
        EXPECT_EQ(storyboard.instantiateViewController("Detail")->title(), c.detail);
        // Every call makes a new screen.
        EXPECT_NE(storyboard.instantiateInitialViewController(), storyboard.instantiateInitialViewController());
    }
}

TEST(InterfaceFilesTest, MissingFilesAndScreensAreErrors) {
    registerQuotesFile();
    InterfaceFiles::registerInitialScreen("OnlyBase", [] { return titled("OnlyBase"); });
    ScopedDeviceProfile scoped(DeviceProfile::medium());
    // A screen name not in the file, a file never registered, and a file with no variant for the
    // medium class all throw InterfaceFileError.
    EXPECT_THROW(zentarStoryboardWithName("Quotes").instantiateViewController("Nothing"), InterfaceFileError);
    EXPECT_THROW(zentarStoryboardWithName("NoSuchFile").instantiateInitialViewController(), InterfaceFileError);
    // A file missing for the device's screen class is an error, not the base variant.
    EXPECT_THROW(zentarStoryboardWithName("OnlyBase").instantiateInitialViewController(), InterfaceFileError);
    // loadFromNib and initFromNib look up the variant the same way, so they throw here too.
    // NibTestViewController has no "~p6" file on the medium class.
    EXPECT_THROW(loadFromNib("OnlyBase"), InterfaceFileError);
    EXPECT_THROW(initFromNib<NibTestViewController>(), InterfaceFileError);
}

TEST(InterfaceFilesTest, ScreenFromTheFileNamedAfterItsClass) {
    // The class name comes without its namespace and is used as the file name.
    EXPECT_EQ(screenClassName(typeid(NibTestViewController)), "NibTestViewController");
    EXPECT_EQ(screenClassName(typeid(BaseTableViewController)), "BaseTableViewController");
    ScopedDeviceProfile scoped(DeviceProfile::large());
    InterfaceFiles::registerInitialScreen("NibTestViewController~plus", [] {
        auto screen = std::make_shared<NibTestViewController>();
        screen->setTitle("plus");
        return screen;
    });
    // On the large class the file looked up is "NibTestViewController~plus".
    auto screen = initFromNib<NibTestViewController>();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->title(), "plus");
    // A file that makes a screen of another class is an error, not an empty screen.
    InterfaceFiles::registerInitialScreen("NibTestViewController~plus", [] { return titled("other"); });
    EXPECT_THROW(initFromNib<NibTestViewController>(), InterfaceFileError);
}

TEST(InterfaceFilesTest, ViewFromAFileOutlivesItsScreen) {
    ScopedDeviceProfile scoped(DeviceProfile::base());
    std::weak_ptr<ViewController> fileScreen;
    InterfaceFiles::registerInitialScreen("GoodsCellView", [&fileScreen] {
        auto screen = std::make_shared<ViewController>();
        fileScreen = screen;
        auto label = std::make_shared<View>(Rect{0, 0, 40, 20});
        label->setTag(7);
        screen->view()->addSubview(label);
        return screen;
    });
    auto view = loadFromNib("GoodsCellView");
    ASSERT_TRUE(view);
    // The screen the view came from is released once its view is returned, so the weak pointer has
    // expired.
    EXPECT_TRUE(fileScreen.expired());
    ASSERT_EQ(view->subviews().size(), 1u);
    EXPECT_EQ(view->subviews()[0]->tag(), 7);

    // Placed in another screen, its views belong to that screen.
    auto host = std::make_shared<ViewController>();
    host->view()->addSubview(view);
    // Once added under host, the subview's owning screen is found through its new ancestors.
    EXPECT_EQ(viewController(*view->subviews()[0]), host.get());
    view->layoutIfNeeded();  // the screen it came from is gone: nothing to tell
}

// ---- the tab bar under pushed screens

TEST(PushControllerTest, PushedScreensHideTheTabBarUntilPopped) {
    ScopedDeviceProfile scoped(DeviceProfile::base());
    // The clock drives the push and pop animations, and drain runs the deferred first layout.
    // Before any push, the navigation view stops above the visible tab bar.
    TestClock clock;
    auto window = std::make_shared<ScreenWindow>();
    auto root = std::make_shared<ViewController>();
    auto navigation = std::make_shared<NavigationController>(root);
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({navigation, std::make_shared<ViewController>()});
    window->setRootViewController(tabs);
    MainLoop::shared().drain();
    const double fullHeight = tabs->view()->bounds().height();
    EXPECT_FALSE(tabs->tabBar().isHidden());
    EXPECT_LT(navigation->view()->frame().height(), fullHeight);

    auto detail = std::make_shared<ViewController>();
    pushController(*root, detail, true);
    // pushController marks the pushed screen as hiding the bottom bar, and the navigation view
    // then takes the full height.
    EXPECT_TRUE(detail->hidesBottomBarWhenPushed());
    EXPECT_TRUE(tabs->tabBar().isHidden());
    EXPECT_EQ(navigation->view()->frame().height(), fullHeight);
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(detail->view()->frame().maxY(), fullHeight);  // the screen reaches the bottom

    // Further screens keep it hidden, whether or not they were marked.
    navigation->push(std::make_shared<ViewController>(), false);
    EXPECT_TRUE(tabs->tabBar().isHidden());
    // Only after popping back to the root and letting the animation end does the tab bar return
    // and the navigation view shrink again.
    navigation->popToRoot(true);
    clock.advance(std::chrono::seconds(1));
    EXPECT_FALSE(tabs->tabBar().isHidden());
    EXPECT_LT(navigation->view()->frame().height(), fullHeight);
    EXPECT_EQ(root->view()->frame().maxY(), navigation->view()->bounds().height());
}

// ---- collection screens

TEST(BaseCollectionScreenTest, ActiveWhileShownWithACollectionFillingIt) {
    ScopedDeviceProfile scoped(DeviceProfile::base());
    auto window = std::make_shared<ScreenWindow>();
    auto screen = std::make_shared<BaseCollectionViewController>();
    auto model = std::make_shared<BaseViewModel>();
    screen->setViewModel(model);
    auto navigation = std::make_shared<NavigationController>(screen);
    window->setRootViewController(navigation);
    // Draining lets the screen appear in the window, which makes its model active.
    MainLoop::shared().drain();
    EXPECT_TRUE(model->active());
    navigation->view()->layoutIfNeeded();
    ASSERT_TRUE(screen->collectionView());
    EXPECT_EQ(screen->collectionView()->frame(), screen->view()->bounds());
    EXPECT_GT(screen->collectionView()->frame().height(), 0);

    // Another screen covering it makes the model inactive after the deferred work runs.
    navigation->push(std::make_shared<ViewController>(), false);
    MainLoop::shared().drain();
    EXPECT_FALSE(model->active());
}

TEST(DashSeparatorCollectionViewCellTest, DrawsItsSeparatorOnEverySystem) {
    // Both system versions must draw the same separator.
    for (const char* version : {"7.1", "9.3"}) {
        auto profile = DeviceProfile::base();
        profile.systemVersion = version;
        ScopedDeviceProfile scoped(profile);
        Window window(profile);
        auto root = std::make_shared<View>();
        root->setBackgroundColor(B2Color());
        window.setRootView(root);
        auto cell = std::make_shared<DashSeparatorCollectionViewCell>("Dash");
        cell->setFrame({0, 0, 100, 40});
        root->addSubview(cell);
        // The cell is resized after being added, and its content view must follow the new bounds.
        cell->setFrame({0, 0, 160, 50});  // resized: the content view follows
        auto& bitmap = window.render();
        EXPECT_EQ(cell->contentView().frame(), cell->bounds()) << version;
        // One dash pattern along the bottom: drawn at x 0.5, gap at x 2.5, over the whole width.
        EXPECT_NE(bitmap.colorAt({0.5, 49.8}), B2Color()) << version;
        EXPECT_EQ(bitmap.colorAt({2.5, 49.8}), B2Color()) << version;
        EXPECT_NE(bitmap.colorAt({156.5, 49.8}), B2Color()) << version;
        EXPECT_EQ(bitmap.colorAt({0.5, 48}), B2Color()) << version;  // only along the bottom
    }
}

}  // namespace
}  // namespace zt
