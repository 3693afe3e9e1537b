#pragma once
// The detail screens on the Monday-morning server, on the test clock: a navigation controller on a
// window of a chosen screen class.

#include "../services/MarketMorningTest.h"
#include "../ui/Rendering.h"
#include "../ui/TouchDriver.h"

#include "detail/GoodsDetailPageViewController.h"
#include "detail/KLineDetailViewController.h"
#include "foundation/Clock.h"
#include "screens/NavigationController.h"
#include "screens/ScreenWindow.h"
#include "server/market/Market.h"
#include "account/UserAccountManager.h"
#include "services/GoodsTableDBHelper.h"
#include "services/ServiceCatalogue.h"
#include "ui/ApplicationWindows.h"

#include <string>
#include <vector>

namespace zt::test {

class DetailTest : public MarketMorningTest {
protected:
    void SetUp() override {
        MarketMorningTest::SetUp();
        GoodsDetailPageViewController::getType(0);
        seedSecurities();
    }
    void TearDown() override {
        UserAccountManager::sharedUserAccountManager().logout();
        navigation.reset();
        if (window) removeApplicationWindow(window.get());
        window.reset();
        MainLoop::shared().drain();
        MarketMorningTest::TearDown();
    }

    static GoodsModelPtr goods(std::uint32_t id) {
        auto g = std::make_shared<GoodsModel>();
        g->setGoodsId(id);
        return g;
    }
    // The first sector of the market.
    std::uint32_t sectorId() {
        for (const auto& security : server().market().securities())
            if (security.kind == server::SecurityKind::Sector) return security.id;
        return 0;
    }

    // Names for the securities the tests show (the documents folder is the test's own).
    void seedSecurities() {
        std::vector<GoodsTableRow> rows = {{1, "上证指数", "szzs", "0000001"},
                                           {600000, "浦发银行", "pfyh", "0600000"},
                                           {1000001, "平安银行", "payh", "1000001"}};
        if (const auto* sector = server().market().find(sectorId())) rows.push_back({sector->id, sector->name, "bk", std::to_string(sector->id)});
        std::optional<bool> written;
        GoodsTableDBHelper::sharedGoodsTableDBHelper().updateGoodsTable(rows, {}, [&](bool ok) { written = ok; });
        MainLoop::shared().runUntil([&] { return written.has_value(); }, std::chrono::seconds(10));
    }
    // A member whose token the server knows.
    void loginMember() {
        server().setAccountOfToken([](const std::string& token) -> std::optional<int64_t> {
            return token == "detail-member" ? std::optional<int64_t>(11) : std::nullopt;
        });
        auto account = std::make_shared<UserModel>();
        account->setToken("detail-member");
        account->setAccountType(1);
        account->setUserName("member");
        UserAccountManager::sharedUserAccountManager().login(account);
        MainLoop::shared().drain();
    }

    // A root screen in a navigation controller on a window of the profile.
    void showRoot(const DeviceProfile& profile = DeviceProfile::base()) {
        DeviceProfile::setCurrent(profile);
        if (window) removeApplicationWindow(window.get());
        window = std::make_shared<ScreenWindow>(profile);
        addApplicationWindow(window);  // toasts show on it
        root = std::make_shared<ViewController>();
        navigation = std::make_shared<NavigationController>(root);
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        MainLoop::shared().drain();
    }
    // Opens the pager over `list` at `index` as every list does.
    std::shared_ptr<GoodsDetailPageViewController> openPager(const std::vector<GoodsModelPtr>& list, long index) {
        showGoodsDetail(*root, list, index);
        settle();
        auto pager = std::dynamic_pointer_cast<GoodsDetailPageViewController>(navigation->viewControllers().back());
        return pager;
    }

    // The page of 600000 opened over `profile`'s window as a list opens it, once its loads are done;
    // none when it does not open or settle. The pager goes to `pager`, which keeps it alive.
    GoodsDetailDataViewControllerPtr openIdlePage(const DeviceProfile& profile,
                                                  std::shared_ptr<GoodsDetailPageViewController>& pager) {
        showRoot(profile);
        pager = openPager({goods(600000)}, 0);
        auto page = pager ? pager->currentPage() : nullptr;
        return page && waitIdle(*page) ? page : nullptr;
    }

    // The landscape screen as a tap on the page's candle chart presents it (sliding up and turning);
    // none when it was not presented or has not started drawing. Its replies may still be out.
    std::shared_ptr<KLineDetailViewController> tapIntoLandscape(GoodsDetailDataViewController& page) {
        test::TouchDriver finger(*window);
        finger.tap(*page.candleView);
        finger.settle();
        auto landscape = std::dynamic_pointer_cast<KLineDetailViewController>(navigation->presentedViewController());
        return landscape && landscape->didStartDrawing() ? landscape : nullptr;
    }

    void settle(Duration time = std::chrono::milliseconds(500)) {
        MainLoop::shared().drain();
        clock.advance(time);
        MainLoop::shared().drain();
        window->layoutIfNeeded();
    }
    bool waitFor(const std::function<bool()>& condition) { return test::waitFor(condition, std::chrono::seconds(20)); }
    // The requests of a service so far (text form of their bodies).
    std::vector<std::string> requestsOf(std::int32_t service) {
        std::vector<std::string> bodies;
        for (const auto& entry : server().journal().entriesFor(service)) bodies.push_back(entry.body);
        return bodies;
    }
    // Waits until no command of the page's view model runs.
    bool waitIdle(GoodsDetailDataViewController& page) {
        auto& vm = *page.detailViewModel();
        return waitFor([&] {
            MainLoop::shared().drain();
            return !vm.loadMinuteLineCommand().isExecuting() && !vm.loadCandleStickCommand().isExecuting() &&
                   !vm.loadPLRCommand().isExecuting() && !vm.loadDynamicStockCommand().isExecuting() &&
                   !vm.loadStockTableDataCommand().isExecuting() && !vm.loadNewsInfoCommand().isExecuting() &&
                   !vm.loadAssessStockCommand().isExecuting();
        });
    }

    TestClock clock;
    std::shared_ptr<ScreenWindow> window;
    std::shared_ptr<ViewController> root;
    std::shared_ptr<NavigationController> navigation;
};

}  // namespace zt::test
