// The watchlist tab and its view model: holding figures, columns, the guest's and the member's
// screens against the local quote server, on the three screen classes.

#include "watchlist/OptionalStockManager.h"
#include "watchlist/OptionalStockViewController.h"
#include "watchlist/SearchResultTableViewCell.h"
#include "watchlist/SearchViewController.h"

#include "LoadingHub.h"
#include "Rendering.h"
#include "TouchDriver.h"
#include "WatchlistMemberFixture.h"

#include "foundation/Clock.h"

#include <algorithm>
#include "ui/ScreenClass.h"

namespace zt {
namespace {

GoodsModelPtr holding(std::uint32_t goodsId, std::int64_t vol, float cost, double price, std::int64_t close) {
    auto record = std::make_shared<GoodsModel>();
    record->setGoodsId(goodsId);
    record->setVol(vol);
    record->setChiCangCostPrice(cost);
    record->setPrice(price);
    record->setClose(close);
    return record;
}

TEST(WatchlistFigures, HoldingFiguresUseThePreviousCloseWithoutAPrice) {
    const struct {
        GoodsModelPtr goods;
        double profit, ratio, value;
    } cases[] = {
        {holding(600000, 100, 10.0f, 0, 9500), -50.0, -0.05, 950.0},
        {holding(600000, 100, 10.0f, 11000, 9500), 100.0, 0.1, 1100.0},
        {holding(600000, 100, 0.0f, 11000, 0), 1100.0, 0.0, 1100.0},
        {holding(0, 100, 10.0f, 11000, 0), 0.0, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(OptionalStockViewModel::calFloatProfit(*c.goods), c.profit, 1e-9);
        EXPECT_NEAR(OptionalStockViewModel::calProfitRatio(*c.goods), c.ratio, 1e-9);
        EXPECT_NEAR(OptionalStockViewModel::calMarketValue(*c.goods), c.value, 1e-9);
    }
    auto row = holding(600000, 100, 10.0f, 0, 9500);
    row->setProfitRatio(float(OptionalStockViewModel::calProfitRatio(*row)));
    row->setFloatProfit(float(OptionalStockViewModel::calFloatProfit(*row)));
    row->setMarketValue(float(OptionalStockViewModel::calMarketValue(*row)));
    EXPECT_EQ(row->getFloatProfitString(), "-50.00");
    EXPECT_EQ(row->getProfitRatioString(), "-5.00%");
    EXPECT_EQ(row->getMarketValueString(), "950.00");
}

class WatchlistScreenTest : public test::WatchlistMemberTest {
protected:
    // The member logs in; the login's load goes out (the caller holds it back).
    static void loginHeld() {
        auto account = std::make_shared<UserModel>();
        account->setToken("device-a");
        account->setAccountType(1);
        account->setUserName("member");
        UserAccountManager::sharedUserAccountManager().login(account);
    }
};

// The tab in a navigation controller in a window of one screen class.
struct TabOnScreen : test::ScreenOnWindow<OptionalStockViewController> {
    explicit TabOnScreen(const DeviceProfile& profile) : ScreenOnWindow(profile, test::makeWatchlistTab()), tab(screen) {}
    // Waits for the rows' quotes (a name from the server on every row).
    bool waitForQuotes() {
        return test::waitFor([&] {
            const auto& rows = tab->multiSortTableView()->goodsModels();
            return !rows.empty() && std::all_of(rows.begin(), rows.end(), [](const GoodsModelPtr& r) { return r->price() != 0; });
        });
    }
    std::shared_ptr<OptionalStockViewController> tab;
};

TEST_F(WatchlistScreenTest, AGuestSeesTheDefaultsAndTheLoginInvitation) {
    for (const auto& profile : test::kScreens) {
        TabOnScreen screen(profile);
        ASSERT_TRUE(screen.waitForQuotes());
        auto& rows = screen.tab->multiSortTableView()->goodsModels();
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0]->goodsId(), 1u);
        EXPECT_FALSE(screen.tab->loginBtn()->isHidden());
        EXPECT_TRUE(screen.tab->chiCangFooterView()->isHidden());
        EXPECT_EQ(screen.tab->footerHeight(), scaledSize(44));
        EXPECT_EQ(screen.tab->titleBtn()->titleForState(ControlState::Normal), "所有自选");
        screen.window->render();
    }
}

TEST_F(WatchlistScreenTest, AMemberSeesQuotesHoldingsAndTheEmptyPrompt) {
    loginMember();
    auto& store = OptionalStockManager::sharedOptionalStockManager();
    ASSERT_EQ(test::answer(store.addOptionalStocks({stock(0), stock(1), stock(2)}, "所有自选")), "添加自选成功");
    ASSERT_EQ(test::answer(store.addOptionalStocks({stock(0, 1000, 12.5f), stock(1, 200, 8.0f)}, "持仓")), "已添加到\"持仓\"分类中");
    for (const auto& profile : test::kScreens) {
        TabOnScreen screen(profile);
        ASSERT_TRUE(screen.waitForQuotes());
        EXPECT_TRUE(screen.tab->loginBtn()->isHidden());
        EXPECT_EQ(screen.tab->footerHeight(), 0);
        EXPECT_EQ(screen.tab->multiSortTableView()->goodsModels().size(), 3u);
        screen.window->render();
        test::writeWindowPNG(*screen.window, "watchlist-member");

        // Taps on the price title: descending with its arrow down, ascending with its arrow up, then
        // the store's order without an arrow.
        auto& model = *screen.tab->optionalStockViewModel();
        auto price = screen.tab->multiSortTableView()->getSortLabel(-100);
        ASSERT_TRUE(price);
        const std::string title = price->text();
        auto rowIds = [&] {
            std::vector<std::uint32_t> result;
            for (const auto& r : screen.tab->multiSortTableView()->goodsModels()) result.push_back(r->goodsId());
            return result;
        };
        auto rowPrices = [&] {
            std::vector<double> result;
            for (const auto& r : screen.tab->multiSortTableView()->goodsModels()) result.push_back(r->price());
            return result;
        };
        const auto storeOrder = rowIds();
        ASSERT_EQ(storeOrder, ids("所有自选"));
        test::TouchDriver finger(*screen.window);
        finger.tap(*price);
        EXPECT_EQ(price->text(), title + "↓");
        ASSERT_TRUE(test::waitFor([&] { auto p = rowPrices(); return p.size() == 3 && std::is_sorted(p.rbegin(), p.rend()); }));
        finger.tap(*price);
        EXPECT_EQ(price->text(), title + "↑");
        ASSERT_TRUE(test::waitFor([&] { auto p = rowPrices(); return p.size() == 3 && std::is_sorted(p.begin(), p.end()); }));
        EXPECT_EQ(model.sortPropertyName(), std::optional<std::string>("price"));
        finger.tap(*price);
        EXPECT_EQ(price->text(), title);
        ASSERT_TRUE(test::waitFor([&] { return rowIds() == storeOrder; }));
        EXPECT_FALSE(model.sortPropertyName());

        screen.tab->setTypeName("持仓");
        ASSERT_TRUE(screen.waitForQuotes());
        EXPECT_FALSE(screen.tab->chiCangFooterView()->isHidden());
        EXPECT_EQ(screen.tab->footerHeight(), scaledSize(44));
        EXPECT_EQ(model.titles().value().at(3), "成本价");
        EXPECT_NE(screen.tab->totalShiZhi()->text(), "0.00");
        screen.window->render();
        test::writeWindowPNG(*screen.window, "watchlist-holdings");

        screen.tab->setTypeName("空的分类");
        screen.window->render();
        EXPECT_FALSE(screen.tab->addOptionLB()->isHidden());
        EXPECT_TRUE(screen.tab->multiSortTableView()->isHidden());
        test::writeWindowPNG(*screen.window, "watchlist-empty");
    }
}

// While shown the tab asks its quotes again every interval; hidden it asks nothing; a logout takes it
// back to "所有自选" with the login button.
TEST_F(WatchlistScreenTest, RefreshesOnTheTimerWhileShownAndALogoutReturnsToAllStocks) {
    TestClock clock;
    loginMember();
    auto& store = OptionalStockManager::sharedOptionalStockManager();
    ASSERT_EQ(test::answer(store.addOptionalStocks({stock(0), stock(1)}, "所有自选")), "添加自选成功");
    ASSERT_EQ(test::answer(store.addOptionalStocks({stock(0, 100, 10.0f)}, "持仓")), "已添加到\"持仓\"分类中");
    TabOnScreen screen(DeviceProfile::base());
    screen.tab->setTypeName("持仓");
    ASSERT_TRUE(screen.waitForQuotes());
    ASSERT_TRUE(screen.tab->timer().timer());
    EXPECT_EQ(screen.tab->timer().timer()->interval(), std::chrono::seconds(30));

    auto quoteRequests = [&] { return server().journal().entriesFor(20200).size(); };
    test::settle();
    const auto shown = quoteRequests();
    clock.advance(std::chrono::seconds(30));
    ASSERT_TRUE(test::waitFor([&] { return quoteRequests() > shown; }));

    screen.tab->beginAppearanceTransition(false, false);
    screen.tab->endAppearanceTransition();
    EXPECT_FALSE(screen.tab->timer().timer());
    test::settle();
    const auto hidden = quoteRequests();
    clock.advance(std::chrono::seconds(120));
    test::settle();
    EXPECT_EQ(quoteRequests(), hidden);

    UserAccountManager::sharedUserAccountManager().logout();
    test::settle();
    EXPECT_EQ(screen.tab->typeName(), "所有自选");
    EXPECT_EQ(screen.tab->titleBtn()->titleForState(ControlState::Normal), "所有自选");
    EXPECT_FALSE(screen.tab->loginBtn()->isHidden());
    EXPECT_TRUE(screen.tab->chiCangFooterView()->isHidden());
}

// Two taps on a search row's button before the first answer: both ask to add the stock, which is
// added once, and the button ends showing what the store holds.
TEST_F(WatchlistScreenTest, TwoTapsOnASearchRowsButtonAddOnceAndTheButtonShowsTheStore) {
    nameStocksInTable();
    loginMember();
    test::ScreenOnWindow<OptionalStockViewController> shown(DeviceProfile::base(), test::makeWatchlistTab());
    shown.screen->onSearchBtnPressed();  // the search button's action
    test::settle(std::chrono::milliseconds(400));
    auto search = std::dynamic_pointer_cast<SearchViewController>(shown.navigation->viewControllers().back());
    ASSERT_TRUE(search);
    search->searchTextField()->resignFirstResponder();
    auto code = std::make_shared<GoodsModel>();
    code->setGoodsId(stocks_[0]);
    search->search(code->getGoodsCodeString());  // what each key of the stock keyboard runs
    test::settle(std::chrono::milliseconds(400));
    shown.window->render();
    const auto& results = search->results();
    auto at = std::find_if(results.begin(), results.end(), [&](const GoodsModelPtr& r) { return r->goodsId() == stocks_[0]; });
    ASSERT_NE(at, results.end());
    const int row = static_cast<int>(at - results.begin());
    auto cell = [&] { return std::dynamic_pointer_cast<SearchResultTableViewCell>(search->tableView()->cellForRow({0, row})); };
    ASSERT_TRUE(cell());
    ASSERT_FALSE(cell()->button()->isSelected());

    server().faults().set(4200, server::Fault{.delay = std::chrono::milliseconds(500)});
    test::TouchDriver finger(*shown.window);
    finger.tap(*cell()->button());
    finger.tap(*cell()->button());
    ASSERT_TRUE(test::waitFor([&] { return !store().viewModel()->hasRequestsInFlight(); }));
    server().faults().clear(4200);
    test::settle(std::chrono::milliseconds(100));
    shown.window->render();

    EXPECT_EQ(server().journal().entriesFor(4200).size(), 1u) << "the second tap finds the stock added";
    EXPECT_EQ(ids("所有自选"), std::vector<std::uint32_t>{stocks_[0]});
    OptionalStockManager fresh;
    ASSERT_TRUE(test::waitFor([&] { return fresh.getOptionalStocksByTypeName("所有自选").has_value(); }));
    EXPECT_EQ(fresh.getOptionalStocksByTypeName("所有自选")->size(), 1u);
    ASSERT_TRUE(cell());
    EXPECT_TRUE(cell()->button()->isSelected()) << "the button shows the stock in 所有自选";
}

// The search screen opened from the watchlist tab over a list holding the first stock; the row of
// that stock, and a finger on the window.
struct SearchOnWindow {
    explicit SearchOnWindow(std::uint32_t goodsId)
        : shown(DeviceProfile::base(), test::makeWatchlistTab()), finger(*shown.window) {
        openSearch(goodsId);
    }
    // The search opened from the tab anew, showing `goodsId`'s row.
    void openSearch(std::uint32_t goodsId) {
        row = -1;
        shown.screen->onSearchBtnPressed();  // the search button's action
        test::settle(std::chrono::milliseconds(400));
        search = std::dynamic_pointer_cast<SearchViewController>(shown.navigation->viewControllers().back());
        if (!search) return;
        search->searchTextField()->resignFirstResponder();
        auto code = std::make_shared<GoodsModel>();
        code->setGoodsId(goodsId);
        search->search(code->getGoodsCodeString());  // what each key of the stock keyboard runs
        test::settle(std::chrono::milliseconds(400));
        shown.window->render();
        const auto& results = search->results();
        auto at = std::find_if(results.begin(), results.end(), [&](const GoodsModelPtr& r) { return r->goodsId() == goodsId; });
        if (at != results.end()) row = static_cast<int>(at - results.begin());
    }
    std::shared_ptr<SearchResultTableViewCell> cell() const {
        return std::dynamic_pointer_cast<SearchResultTableViewCell>(search->tableView()->cellForRow({0, row}));
    }
    // Whether the window shows the loading hub.
    bool hubShown() const { return test::loadingHub(*shown.window) != nullptr; }
    // A finger on the navigation bar's back button; true when the search has gone.
    bool tapBack() {
        auto* back = shown.navigation->navigationBar().backControl();
        if (!back) return false;
        finger.tap(*back);
        test::waitFor([&] { return shown.navigation->topViewController() == shown.screen.get() && !TouchSynthesizer::isMoving(*shown.window); },
                      std::chrono::seconds(5));
        return shown.navigation->topViewController() == shown.screen.get();
    }
    test::ScreenOnWindow<OptionalStockViewController> shown;
    test::TouchDriver finger;
    std::shared_ptr<SearchViewController> search;
    int row = -1;
};

// A "+" tapped while the member's load (held) is out: the add waits behind it, and the window's
// loading hub shows from the tap until the add is answered, when the answer's toast takes its place.
TEST_F(WatchlistScreenTest, ASearchRowsAddWaitingBehindALoadShowsTheHubUntilItIsAnswered) {
    nameStocksInTable();
    server().faults().set(4600, server::Fault{.hold = true});
    auto account = std::make_shared<UserModel>();
    account->setToken("device-a");
    account->setAccountType(1);
    account->setUserName("member");
    UserAccountManager::sharedUserAccountManager().login(account);  // the login's load goes out, held
    ASSERT_TRUE(test::waitFor([&] { return server().faults().heldCount(4600) == 1; }));
    SearchOnWindow screen(stocks_[0]);
    ASSERT_TRUE(screen.search);
    ASSERT_GE(screen.row, 0);
    ASSERT_TRUE(screen.cell());
    ASSERT_FALSE(screen.cell()->button()->isSelected());

    screen.finger.tap(*screen.cell()->button());
    test::settle(std::chrono::milliseconds(100));
    ASSERT_TRUE(store().viewModel()->hasRequestsInFlight()) << "the load answered before the check";
    EXPECT_TRUE(screen.hubShown()) << "the tap shows nothing while the add waits";
    EXPECT_TRUE(server().journal().entriesFor(4200).empty());

    server().faults().clearAll();  // the load answers
    ASSERT_TRUE(test::waitFor([&] { return !store().viewModel()->hasRequestsInFlight(); }));
    ASSERT_TRUE(test::waitFor([&] { return screen.shown.toastShown("添加自选成功"); }));
    EXPECT_FALSE(screen.hubShown());
    EXPECT_EQ(server().journal().entriesFor(4200).size(), 1u);
    ASSERT_TRUE(screen.cell());
    EXPECT_TRUE(screen.cell()->button()->isSelected());
}

// A "+" tapped while the member's load is held: the hub covers the list, never the navigation bar,
// so a finger on back leaves the search at once and the hub goes with it. The add goes on behind the
// load, and its answer's toast shows over the watchlist, whether the add is answered or refused.
TEST_F(WatchlistScreenTest, BackLeavesTheSearchWhileARowsAddWaitsAndItsToastStillShows) {
    struct Case {
        const char* name;
        bool refused;
        const char* toast;
    };
    const Case cases[] = {{"answered", false, "添加自选成功"}, {"refused", true, "未知错误"}};
    nameStocksInTable();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        server().faults().clearAll();
        if (c.refused) server().faults().set(4200, server::Fault{.unavailable = true});
        server().faults().set(4600, server::Fault{.hold = true});
        const auto loads = server().journal().entriesFor(4600).size();
        loginHeld();
        ASSERT_TRUE(test::waitFor([&] { return server().journal().entriesFor(4600).size() > loads; }));
        SearchOnWindow screen(stocks_[i]);
        ASSERT_TRUE(screen.search);
        ASSERT_GE(screen.row, 0);
        ASSERT_TRUE(screen.cell());
        ASSERT_FALSE(screen.cell()->button()->isSelected());

        screen.finger.tap(*screen.cell()->button());
        test::settle(std::chrono::milliseconds(100));
        ASSERT_TRUE(store().viewModel()->hasRequestsInFlight()) << "the load answered before the check";
        ASSERT_TRUE(screen.hubShown()) << "the tap shows nothing while the add waits";
        if (i == 0) test::writeWindowPNG(*screen.shown.window, "search-hub");
        std::weak_ptr<SearchViewController> left = screen.search;
        ASSERT_TRUE(screen.tapBack()) << "back did nothing while the hub showed";
        screen.search.reset();
        EXPECT_FALSE(screen.hubShown()) << "the hub stayed over the watchlist";
        EXPECT_TRUE(store().viewModel()->hasRequestsInFlight()) << "leaving ended the change";

        server().faults().clear(4600);  // the load lands; the add goes after it
        ASSERT_TRUE(test::waitFor([&] { return screen.shown.toastShown(c.toast); })) << "no toast after leaving";
        server().faults().clearAll();
        EXPECT_FALSE(screen.hubShown());
        EXPECT_EQ(store().isExistInAllOptionalStocks(stock(static_cast<int>(i)), "所有自选"), !c.refused);
        EXPECT_TRUE(left.expired()) << "the search screen outlived its leaving";
        UserAccountManager::sharedUserAccountManager().logout();
        test::settle();
    }
}

// Another search screen acts while the first one's add waits: each "+" waits behind the held load,
// the first one's screen left by back. The first answer's toast leaves the second screen's hub in
// place until the second add itself is answered.
TEST_F(WatchlistScreenTest, AnotherSearchsHubStaysUntilItsOwnAddIsAnswered) {
    nameStocksInTable();
    server().faults().set(4600, server::Fault{.hold = true});
    server().faults().set(4200, server::Fault{.hold = true});
    const auto loads = server().journal().entriesFor(4600).size();
    loginHeld();
    ASSERT_TRUE(test::waitFor([&] { return server().journal().entriesFor(4600).size() > loads; }));
    SearchOnWindow screen(stocks_[0]);
    ASSERT_TRUE(screen.search && screen.cell());
    screen.finger.tap(*screen.cell()->button());
    test::settle(std::chrono::milliseconds(100));
    ASSERT_TRUE(screen.hubShown());
    ASSERT_TRUE(screen.tapBack());

    screen.openSearch(stocks_[1]);
    ASSERT_TRUE(screen.search && screen.row >= 0 && screen.cell());
    EXPECT_FALSE(screen.hubShown()) << "the first search's hub came back over the second";
    screen.finger.tap(*screen.cell()->button());
    test::settle(std::chrono::milliseconds(100));
    ASSERT_TRUE(store().viewModel()->hasRequestsInFlight()) << "the load answered before the second tap";
    ASSERT_TRUE(screen.hubShown());

    // The load lands; the first add goes after it and is let go alone.
    server().faults().clear(4600);
    ASSERT_TRUE(test::waitFor([&] { return server().faults().heldCount(4200) >= 1; }));
    ASSERT_TRUE(server().faults().releaseHeld(4200, 0));
    auto held = [&](int i) { return store().isExistInAllOptionalStocks(stock(i), "所有自选"); };
    ASSERT_TRUE(test::waitFor([&] { return held(0); }));
    ASSERT_FALSE(held(1)) << "the second add was answered with the first";
    EXPECT_TRUE(screen.shown.toastShown("添加自选成功"));
    EXPECT_TRUE(screen.hubShown()) << "the first add's end took the second search's hub";
    server().faults().clear(4200);
    ASSERT_TRUE(test::waitFor([&] { return held(1); }));
    test::settle(std::chrono::milliseconds(100));
    EXPECT_FALSE(screen.hubShown());
    ASSERT_TRUE(screen.cell());
    EXPECT_TRUE(screen.cell()->button()->isSelected());
    server().faults().clearAll();
}

// The member logs out and another logs in while the first one's load is held and a "+" waits
// behind it: the waiting add is refused at once (its toast replaces the hub) and never sent, and
// the new member's load goes out without waiting for the held one.
TEST_F(WatchlistScreenTest, AnAccountChangeRefusesTheWaitingAddAndLoadsTheNewMemberAtOnce) {
    server().setAccountOfToken([](const std::string& token) -> std::optional<int64_t> {
        if (token == "device-a") return 9;
        if (token == "device-b") return 10;
        return std::nullopt;
    });
    nameStocksInTable();
    server().faults().set(4600, server::Fault{.hold = true});  // the loads answer once the test lets them
    const auto loads = server().journal().entriesFor(4600).size();
    auto member = [](const char* token) {
        auto account = std::make_shared<UserModel>();
        account->setToken(token);
        account->setAccountType(1);
        account->setUserName(token);
        return account;
    };
    auto& accounts = UserAccountManager::sharedUserAccountManager();
    accounts.login(member("device-a"));
    ASSERT_TRUE(test::waitFor([&] { return server().journal().entriesFor(4600).size() == loads + 1; }));
    SearchOnWindow screen(stocks_[0]);
    ASSERT_TRUE(screen.search);
    ASSERT_GE(screen.row, 0);
    ASSERT_TRUE(screen.cell());
    screen.finger.tap(*screen.cell()->button());
    test::settle(std::chrono::milliseconds(100));
    ASSERT_TRUE(store().viewModel()->hasRequestsInFlight());

    accounts.logout();
    accounts.login(member("device-b"));
    EXPECT_TRUE(test::waitFor([&] { return server().journal().entriesFor(4600).size() == loads + 2; }, std::chrono::milliseconds(1500)))
        << "the new member's load waits for the held one";
    EXPECT_TRUE(test::waitFor([&] { return screen.shown.toastShown("添加自选失败"); }, std::chrono::milliseconds(500)))
        << "the add for the member who left still waits";

    server().faults().clearAll();
    ASSERT_TRUE(test::waitFor([&] { return !store().viewModel()->hasRequestsInFlight(); }));
    test::settle(std::chrono::milliseconds(200));
    EXPECT_TRUE(server().journal().entriesFor(4200).empty()) << "nothing added for the member who left";
    EXPECT_FALSE(store().isExistInAllOptionalStocks(stock(0), "所有自选"));
    EXPECT_EQ(accounts.account()->token(), "device-b");
}

}  // namespace
}  // namespace zt
