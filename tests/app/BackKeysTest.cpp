// The desktop's back keys on the application's screens: every screen of the walk that shows a back
// or close control closes on Escape, Alt+Left and BackSpace (BackSpace edits a field that takes
// text instead), the keys going in as SDL events through the window's host (SDL's dummy video
// driver, so no display is needed).

#include "AppTestSupport.h"
#include "../ui/TouchDriver.h"

#include "account/LoginViewController.h"
#include "app/DrawerNavigationController.h"
#include "clients/QQLoginClient.h"
#include "clients/QQLoginPage.h"
#include "app/MainViewController.h"
#include "account/AccountSession.h"
#include "account/UserAccountManager.h"
#include "app/SettingsViewController.h"
#include "community/CorvessaCombineDetailPageViewController.h"
#include "community/CorvessaCombineDetailViewController.h"
#include "community/CorvessaCommentViewController.h"
#include "community/CorvessaKeyboardView.h"
#include "detail/KLineDetailViewController.h"
#include "equipment/EquipScreens.h"
#include "equipment/EquipViewController.h"
#include "screens/AlertView.h"
#include "market/GoodsRankPagerViewController.h"
#include "market/GroupRankPagerViewController.h"
#include "market/GroupRankTableViewCell.h"
#include "foundation/MainLoop.h"
#include "market/news/NewsDetailViewController.h"
#include "services/GoodsModel.h"
#include "services/records/EquipRecords.h"
#include "services/records/NewsModel.h"
#include "screens/DrawerController.h"
#include "screens/InterfaceFiles.h"
#include "screens/NavigationController.h"
#include "screens/ScreenHostCommands.h"
#include "ui/ViewControllerUtility.h"
#include "views/SdlHost.h"
#include "views/TextField.h"
#include "views/TextInput.h"
#include "web/LiteHtmlWebView.h"
#include "watchlist/SearchViewController.h"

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

// The window's host on the launched application, its back command as the desktop program sets it.
void openHost(std::optional<SdlHost>& host, const std::shared_ptr<ScreenWindow>& window) {
    host.emplace(window, 1);
    ASSERT_TRUE(host->isOpen()) << SDL_GetError();
    host->setCommands(screenHostCommands(window));
}

// The key goes down and up as SDL events, and the host takes them.
void press(SdlHost& host, const BackKey& key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = host.windowId();
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key.sym;
    e.key.keysym.mod = key.mod;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    host.pump(Duration::zero());
}

class BackKeysTest : public AppTest {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        AppTest::SetUp();
        pointLookupNowhere();
        launch();
        ASSERT_TRUE(waitForMainTabBar(std::chrono::seconds(10)));
        settle(std::chrono::seconds(3));  // the start-up toast goes
        openHost(host_, delegate_->window());
    }
    void TearDown() override {
        host_.reset();
        AppTest::TearDown();
    }

    void press(const BackKey& key) {
        zt::test::press(*host_, key);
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
    NavigationController* tabNavigation(int tab) {
        delegate_->mainViewController()->setSelectedIndex(tab);
        settle();
        return dynamic_cast<NavigationController*>(delegate_->mainViewController()->selectedViewController());
    }
    ViewControllerPtr pushOverTab(int tab, ViewControllerPtr screen) {
        pushController(*tabNavigation(tab)->viewControllers().front(), screen, true);
        settle();
        return screen;
    }
    // Presented over the window's screens, as the landscape chart and the game are.
    ViewControllerPtr presentOverAll(ViewControllerPtr screen) {
        delegate_->window()->rootViewController()->present(screen, true);
        settle();
        return screen;
    }
    // On top of the centre's navigation, or of the main tab bar's selected one, or presented over all.
    bool shows(const ViewControllerPtr& screen) {
        ViewController* top = delegate_->window()->rootViewController().get();
        while (top->presentedViewController()) top = top->presentedViewController().get();
        if (top == screen.get()) return true;
        if (top != delegate_->window()->rootViewController().get()) return false;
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
        bool typing = false;  // a field that takes text has the keys: BackSpace edits it
    };
    constexpr int kMarketTab = 0, kWatchlistTab = 1, kCommunityTab = 2, kEquipmentTab = 3;
    auto portfolioPage = [&] {
        auto pager = CorvessaCombineDetailPageViewController::initWithCombineGroupIDViewModels({22000001}, 0);
        pushOverTab(kCommunityTab, pager);
        return pager;
    };
    auto commentThread = [&] {
        auto thread = std::dynamic_pointer_cast<CorvessaCommentViewController>(
            InterfaceFiles::instantiate("CorvessaMain", "CorvessaCommentViewController"));
        thread->initWithCommentModel(std::make_shared<CombineCommentModel>(), true);
        return pushOverTab(kCommunityTab, thread);
    };
    auto equipment = [&] { return std::dynamic_pointer_cast<EquipViewController>(tabNavigation(kEquipmentTab)->viewControllers().front()); };
    const Case cases[] = {
        {"settings", [&] { return openFromMenu("Settings"); }},
        {"about", [&] { return openFromMenu("AboutUs"); }},
        {"feedback", [&] { return openFromMenu("FeedBack"); }},
        {"message centre", [&] { return openFromMenu("PushMessage"); }},
        {"alert list", [&] { return openFromMenu("WarningList"); }},
        {"refresh interval", [&] { return pushOverSettings(InterfaceFiles::instantiate("Menu", "RefreshSetting")); }},
        {"push settings", [&] { return pushOverSettings(InterfaceFiles::instantiate("Menu", "PushSetting")); }},
        {"server debug", [&] { return pushOverSettings(InterfaceFiles::instantiate("Menu", "ResetServerDebug")); }},
        {"login", [&] { return openFromMenu("LoginViewController"); }, true},  // its user name takes the keys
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
        {"portfolio comments, the bar open", [&] {
             auto pager = portfolioPage();
             // As a member's tap on the comment button opens it (a guest's tap asks for a login).
             auto page = pager->currentPage();
             page->keyboardView->setHidden(false);
             page->keyboardView->textView()->becomeFirstResponder();
             settle();
             return ViewControllerPtr(pager);
         }, true},
        {"comment thread", commentThread},
        {"comment thread, the face keyboard up", [&] {
             auto thread = commentThread();
             std::dynamic_pointer_cast<CorvessaCommentViewController>(thread)->keyboardView()->tapFaceBtn();
             settle();
             return thread;
         }, true},
        {"edit password", [&] { return pushOverSettings(InterfaceFiles::instantiate("Menu", "EditPasswordViewController")); }, true},
        {"user guide", [&] {
             openFromMenu("Settings");
             std::dynamic_pointer_cast<SettingsViewController>(centre()->viewControllers().front())->showUserGuide();
             settle();
             return centre()->viewControllers().back();
         }},
        {"sector ranking", [&] { return pushOverTab(kMarketTab, std::make_shared<GroupRankPagerViewController>()); }},
        {"stock ranking", [&] { return pushOverTab(kMarketTab, std::make_shared<GoodsRankPagerViewController>(true)); }},
        {"search", [&] { return pushOverTab(kWatchlistTab, std::make_shared<SearchViewController>()); }, true},
        {"landscape chart", [&] {
             auto landscape = KLineDetailViewController::instantiate();
             auto goods = GoodsModel::emptyGoodsModel();
             goods->setGoodsId(600000);
             landscape->setValueForKey("goods", goods);
             return presentOverAll(landscape);
         }},
        // The tools open as they do for a member (a guest's tap asks for a login).
        {"pick list", [&] {
             auto list = std::dynamic_pointer_cast<EquipGoodsViewController>(InterfaceFiles::instantiate("EquipMain", "EquipGoodsViewController"));
             list->setModel(equipment()->equipViewModel()->items().at(1).at(0));
             return pushOverTab(kEquipmentTab, list);
         }},
        {"good news", [&] { return pushOverTab(kEquipmentTab, InterfaceFiles::instantiate("EquipMain", "EquipYRWNViewController")); }},
        {"good news article", [&] {
             auto item = std::make_shared<EquipYRWNModel>();
             return pushOverTab(kEquipmentTab, EquipYRWNPageDetailViewController::initWithYRWNBeanViewModels({item}, 0));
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
        {"game", [&] {
             auto grid = equipment();
             grid->didSelectItem(*grid->collectionView(), {0, 0});
             settle();
             return grid->presentedGame();
         }},
    };
    for (const auto& c : cases) {
        for (const auto& key : kBackKeys) {
            delegate_->resetCenterViewController(false);
            settle();
            auto screen = c.open();
            ASSERT_TRUE(screen && shows(screen)) << c.screen;
            ASSERT_NE(screen, tabNavigation(delegate_->mainViewController()->selectedIndex())->viewControllers().front()) << c.screen << " did not open";
            ASSERT_EQ(delegate_->window()->activeTextInput() != nullptr, c.typing) << c.screen;
            const bool edits = c.typing && key.sym == SDLK_BACKSPACE;
            press(key);
            EXPECT_EQ(shows(screen), edits) << c.screen << ", " << key.name;
            while (auto* navigation = tabNavigation(delegate_->mainViewController()->selectedIndex())) {
                if (navigation->viewControllers().size() <= 1) break;
                navigation->popToRoot(false);
                settle();
            }
            if (auto presented = delegate_->window()->rootViewController()->presentedViewController()) {
                presented->dismiss(false);
                settle();
            }
        }
    }
}

// A confirmation closes on the back keys without its answer, as a phone's back key dismisses a
// dialog, whichever place its main action takes: the tools' login prompt ("立即登录" in the cancel
// place) goes and no login screen opens; a member's logout confirmation ("确定" in the cancel
// place) goes and the member stays logged in. The screen under each stays until the next key.
TEST_F(BackKeysTest, TheBackKeysCloseAConfirmationWithoutAnsweringIt) {
    constexpr int kEquipmentTab = 3;
    auto& accounts = UserAccountManager::sharedUserAccountManager();
    auto& window = *delegate_->window();
    for (const auto& key : kBackKeys) {
        SCOPED_TRACE(key.name);
        delegate_->resetCenterViewController(false);
        settle();
        ASSERT_FALSE(accounts.didLogin());
        auto* tools = tabNavigation(kEquipmentTab);
        auto grid = std::dynamic_pointer_cast<EquipViewController>(tools->viewControllers().front());
        ASSERT_TRUE(grid);
        window.layoutIfNeeded();
        auto tool = grid->collectionView()->cellForItem({1, 0});
        ASSERT_TRUE(tool);
        TouchDriver(window).tap(*tool);
        settle();
        const auto prompt = grid->loginPrompt();
        ASSERT_TRUE(prompt && prompt->isVisible());
        press(key);
        EXPECT_FALSE(prompt->isVisible());
        EXPECT_EQ(tools->viewControllers().size(), 1u) << "a login screen opened";
        EXPECT_TRUE(shows(grid));
        // With the prompt gone, a tap on the tool asks again.
        TouchDriver(window).tap(*tool);
        settle();
        ASSERT_TRUE(grid->loginPrompt() && grid->loginPrompt()->isVisible());
        grid->loginPrompt()->clickButton(1);  // "取消"
        settle();

        auto member = std::make_shared<UserModel>();
        member->setAccountType(2);
        member->setUserName("13800138000");
        member->setToken("token-2");
        setCurrentAccount(member);
        auto settings = std::dynamic_pointer_cast<SettingsViewController>(openFromMenu("Settings"));
        ASSERT_TRUE(settings);
        window.layoutIfNeeded();
        auto logoutRow = settings->tableView()->cellForRow({2, 2});
        ASSERT_TRUE(logoutRow);
        TouchDriver(window).tap(*logoutRow);
        settle();
        const auto confirmation = settings->logoutAlert();
        ASSERT_TRUE(confirmation && confirmation->isVisible());
        press(key);
        EXPECT_FALSE(confirmation->isVisible());
        EXPECT_TRUE(accounts.didLogin()) << "logged out by a back key";
        EXPECT_EQ(settings->tableView()->numberOfRows(2), 3) << "the member's rows went";
        EXPECT_TRUE(shows(settings));
        press(key);
        EXPECT_FALSE(shows(settings));
        setCurrentAccount(std::make_shared<UserModel>());
    }
}

// The application with a server behind it, its window's host open.
class BackKeysWithServerTest : public AccountAppTest {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        AccountAppTest::SetUp();
        launch();
        ASSERT_TRUE(waitForMainTabBar());
        settle(std::chrono::seconds(3));
        openHost(host_, delegate_->window());
    }
    void TearDown() override {
        host_.reset();
        AccountAppTest::TearDown();
    }
    std::optional<SdlHost> host_;
};

// A sector's stocks laid over the sector ranking close on the back keys as their header's button
// closes them, also once that button has scrolled out of sight; the ranking stays until the next key.
TEST_F(BackKeysWithServerTest, TheBackKeysCloseASectorsStocksAndLeaveTheRanking) {
    auto& window = *delegate_->window();
    for (bool scrolled : {false, true}) {
        for (const auto& key : kBackKeys) {
            SCOPED_TRACE(std::string(key.name) + (scrolled ? ", the header scrolled away" : ", the header in sight"));
            auto* market = dynamic_cast<NavigationController*>(delegate_->mainViewController()->selectedViewController());
            ASSERT_TRUE(market);
            auto pager = std::make_shared<GroupRankPagerViewController>();
            pushController(*market->viewControllers().front(), pager, true);
            settle();
            auto page = std::static_pointer_cast<GroupRankListViewController>(pager->tabs()[0].viewController);
            ASSERT_TRUE(waitFor([&] { return !page->rankViewModel()->items().empty(); }));
            settle();
            window.layoutIfNeeded();
            auto first = std::dynamic_pointer_cast<GroupRankTableViewCell>(page->tableView->cellForRow({0, 0}));
            ASSERT_TRUE(first);
            TouchDriver(window).tap(*first->explainButton);
            auto stocks = page->goodsOfGroupController();
            ASSERT_TRUE(stocks);
            ASSERT_TRUE(waitFor([&] { return !stocks->rankViewModel()->items().empty(); }));
            settle();
            if (scrolled) {
                TouchDriver finger(window);
                finger.drag({160, 450}, {160, 150});
                finger.settle();
                window.layoutIfNeeded();
                ASSERT_FALSE(stocks->tableView->cellForRow({0, 0})) << "the header row is still in sight";
            }
            press(*host_, key);
            settle();
            EXPECT_FALSE(stocks->parent()) << "the sector's stocks stay";
            EXPECT_TRUE(market->viewControllers().back() == pager) << "the ranking closed";
            EXPECT_TRUE(page->tableView->isScrollEnabled());
            press(*host_, key);
            settle();
            EXPECT_FALSE(market->viewControllers().back() == pager);
            market->popToRoot(false);
            settle();
        }
    }
}

// QQ's sign-in page: the back keys cancel it as its own button does, and the login screen under it
// stays.
class QQPageBackKeysTest : public BackKeysWithServerTest {};

TEST_F(QQPageBackKeysTest, TheBackKeysCancelQQsPageAndLeaveTheLoginScreen) {
    auto login = openLoginScreen();
    ASSERT_TRUE(login);
    auto* navigation = login->navigationController();
    auto& window = *delegate_->window();
    for (const auto& key : kBackKeys) {
        TouchDriver(window).tap(*login->qqLoginButton());
        ASSERT_TRUE(waitFor([&] {
            auto page = QQLoginClient::shownPage();
            return page && page->fields().size() == 2;
        })) << key.name;
        settle();
        // In a field of the page, BackSpace edits the field, as in any field.
        if (key.sym == SDLK_BACKSPACE) {
            auto* number = dynamic_cast<TextField*>(QQLoginClient::shownPage()->fields().front().editor.get());
            ASSERT_TRUE(number);
            TouchDriver(window).tap(*number);
            settle();
            ASSERT_EQ(window.activeTextInput(), number);
            number->insertText("12");
            press(*host_, key);
            settle();
            EXPECT_TRUE(QQLoginClient::shownScreen());
            EXPECT_EQ(number->text(), "1");
            number->resignFirstResponder();
            settle();
        }
        press(*host_, key);
        ASSERT_TRUE(waitFor([&] { return login->qqLoginButton()->isEnabled(); })) << key.name;
        settle();
        EXPECT_FALSE(QQLoginClient::shownScreen()) << key.name;
        EXPECT_EQ(navigation->viewControllers().back(), login) << key.name;
        EXPECT_FALSE(loggedIn()) << key.name;
    }

    // Escape twice in one pass of the host, before the page has gone: both press the page's 取消,
    // which ends the login once; the login screen stays, with nothing to say.
    TouchDriver(window).tap(*login->qqLoginButton());
    ASSERT_TRUE(waitFor([&] {
        auto page = QQLoginClient::shownPage();
        return page && page->fields().size() == 2;
    }));
    settle();
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = host_->windowId();
    e.key.keysym.sym = SDLK_ESCAPE;
    for (int i = 0; i < 2; ++i) ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    host_->pump(Duration::zero());
    ASSERT_TRUE(waitFor([&] { return login->qqLoginButton()->isEnabled(); }));
    settle();
    EXPECT_FALSE(QQLoginClient::shownScreen());
    EXPECT_FALSE(loggedIn());
    EXPECT_EQ(navigation->viewControllers().back(), login);
    EXPECT_EQ(toastText(), std::nullopt);
}

}  // namespace
}  // namespace zt::test
