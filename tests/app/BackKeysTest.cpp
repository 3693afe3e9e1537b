// The desktop's back keys on the application's screens: every screen of the walk that shows a back
// or close control closes on Escape, Alt+Left and BackSpace, the keys going in as SDL events
// through the window's host (SDL's dummy video driver, so no display is needed).

#include "AppTestSupport.h"

#include "app/DrawerNavigationController.h"
#include "app/MainViewController.h"
#include "app/SettingsViewController.h"
#include "community/CorvessaCombineDetailPageViewController.h"
#include "foundation/MainLoop.h"
#include "market/news/NewsDetailViewController.h"
#include "services/GoodsModel.h"
#include "services/records/NewsModel.h"
#include "screens/DrawerController.h"
#include "screens/InterfaceFiles.h"
#include "screens/NavigationController.h"
#include "screens/ScreenHostCommands.h"
#include "ui/ViewControllerUtility.h"
#include "views/SdlHost.h"

#include <SDL.h>

#include <cstdlib>

namespace zt::test {
namespace {

struct BackKey {
    const char* name;
    SDL_Keycode sym;
    Uint16 mod;
};
constexpr BackKey kBackKeys[] = {{"Escape", SDLK_ESCAPE, KMOD_NONE}, {"Alt+Left", SDLK_LEFT, KMOD_LALT}, {"BackSpace", SDLK_BACKSPACE, KMOD_NONE}};

class BackKeysTest : public AppTest {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        AppTest::SetUp();
        pointLookupNowhere();
        launch();
        ASSERT_TRUE(waitForMainTabBar(std::chrono::seconds(10)));
        settle(std::chrono::seconds(3));  // the start-up toast goes
        host_.emplace(delegate_->window(), 1);
        ASSERT_TRUE(host_->isOpen()) << SDL_GetError();
        host_->setCommands(screenHostCommands(delegate_->window()));
    }
    void TearDown() override {
        host_.reset();
        AppTest::TearDown();
    }

    void press(const BackKey& key) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = host_->windowId();
        e.key.state = SDL_PRESSED;
        e.key.keysym.sym = key.sym;
        e.key.keysym.mod = key.mod;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        e.type = SDL_KEYUP;
        e.key.state = SDL_RELEASED;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        host_->pump(Duration::zero());
        settle();
    }

    DrawerController& drawer() { return *delegate_->drawerController(); }
    NavigationController* centre() { return dynamic_cast<NavigationController*>(drawer().centerViewController().get()); }
    // A destination of the side menu, as a tap on its row opens it.
    ViewControllerPtr openFromMenu(const std::string& identifier) {
        auto screen = InterfaceFiles::instantiate("Menu", identifier);
        PresentingSegue::perform(*drawer().leftDrawerViewController(), screen);
        settle();
        return screen;
    }
    // Pushed over a destination of the side menu.
    ViewControllerPtr pushOverSettings(ViewControllerPtr screen) {
        openFromMenu("Settings");
        centre()->push(screen, true);
        settle();
        return screen;
    }
    NavigationController* marketNavigation() {
        return dynamic_cast<NavigationController*>(delegate_->mainViewController()->selectedViewController());
    }
    // Pushed over the login screen, as its sign-up and reset links do.
    ViewControllerPtr pushOverLogin(ViewControllerPtr screen) {
        openFromMenu("LoginViewController");
        centre()->push(screen, true);
        settle();
        return screen;
    }
    // On top of the centre's navigation, or of the main tab bar's selected one.
    bool shows(const ViewControllerPtr& screen) {
        auto* tab = dynamic_cast<NavigationController*>(delegate_->mainViewController()->selectedViewController());
        for (NavigationController* navigation : {centre(), tab})
            if (navigation && !navigation->viewControllers().empty() && navigation->viewControllers().back() == screen) return true;
        return false;
    }

    std::optional<SdlHost> host_;
};

TEST_F(BackKeysTest, EveryScreenWithABackOrCloseControlClosesOnTheBackKeys) {
    struct Case {
        const char* screen;
        std::function<ViewControllerPtr()> open;
    };
    const Case cases[] = {
        {"settings", [&] { return openFromMenu("Settings"); }},
        {"about", [&] { return openFromMenu("AboutUs"); }},
        {"feedback", [&] { return openFromMenu("FeedBack"); }},
        {"message centre", [&] { return openFromMenu("PushMessage"); }},
        {"alert list", [&] { return openFromMenu("WarningList"); }},
        {"refresh interval", [&] { return pushOverSettings(InterfaceFiles::instantiate("Menu", "RefreshSetting")); }},
        {"push settings", [&] { return pushOverSettings(InterfaceFiles::instantiate("Menu", "PushSetting")); }},
        {"server debug", [&] { return pushOverSettings(InterfaceFiles::instantiate("Menu", "ResetServerDebug")); }},
        {"login", [&] { return openFromMenu("LoginViewController"); }},
        {"sign-up", [&] { return pushOverLogin(InterfaceFiles::instantiate("Menu", "SignUpViewController")); }},
        {"forgot password", [&] { return pushOverLogin(InterfaceFiles::instantiate("Menu", "ForgotPasswordViewController")); }},
        {"alert editor", [&] {
             auto list = openFromMenu("WarningList");
             showWarnSetting(*list, 600000);
             settle();
             return centre()->viewControllers().back();
         }},
        {"stock detail", [&] {
             auto goods = GoodsModel::emptyGoodsModel();
             goods->setGoodsId(600000);
             auto* market = marketNavigation();
             showGoodsDetail(*market->viewControllers().front(), {goods}, 0);
             settle();
             return market->viewControllers().back();
         }},
        {"portfolio", [&] {
             auto pager = CorvessaCombineDetailPageViewController::initWithCombineGroupIDViewModels({22000001}, 0);
             pushController(*marketNavigation()->viewControllers().front(), pager, true);
             settle();
             return ViewControllerPtr(pager);
         }},
        {"article", [&] {
             auto news = std::make_shared<NewsModel>();
             news->setTitle("浦发银行获机构增持");
             news->setSortClass("财经要闻");
             news->setContentUrl("http://127.0.0.1:1/news/1");
             auto viewer = NewsDetailPageViewController::initWithNewsModels({news}, 0);
             auto* market = dynamic_cast<NavigationController*>(delegate_->mainViewController()->selectedViewController());
             pushController(*market->viewControllers().front(), viewer, true);
             settle();
             return ViewControllerPtr(viewer);
         }},
    };
    for (const auto& c : cases) {
        for (const auto& key : kBackKeys) {
            delegate_->resetCenterViewController(false);
            settle();
            auto screen = c.open();
            ASSERT_TRUE(screen && shows(screen)) << c.screen;
            press(key);
            EXPECT_FALSE(shows(screen)) << c.screen << ", " << key.name;
        }
    }
}

}  // namespace
}  // namespace zt::test
