// The watchlist tab and its view model: holding figures, columns, the guest's and the member's
// screens against the local quote server, on the three screen classes.

#include "watchlist/OptionalStockManager.h"
#include "watchlist/OptionalStockViewController.h"

#include "Rendering.h"
#include "TouchDriver.h"
#include "WatchlistMemberFixture.h"

#include "foundation/Clock.h"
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

using WatchlistScreenTest = test::WatchlistMemberTest;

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

        // Taps on "最新价" sort descending, ascending, then back to the store's order.
        auto& model = *screen.tab->optionalStockViewModel();
        auto rows = [&] {
            std::vector<std::pair<double, std::uint32_t>> shown;  // price, id
            for (const auto& row : screen.tab->multiSortTableView()->goodsModels()) shown.emplace_back(row->price(), row->goodsId());
            return shown;
        };
        const auto stored = rows();
        const auto sortedByPrice = [&](bool ascending) {
            const auto shown = rows();
            const auto byPrice = [](const auto& a, const auto& b) { return a.first < b.first; };
            return ascending ? std::is_sorted(shown.begin(), shown.end(), byPrice) : std::is_sorted(shown.rbegin(), shown.rend(), byPrice);
        };
        auto priceTitle = screen.tab->multiSortTableView()->getSortLabel(-100);
        ASSERT_TRUE(priceTitle);
        test::TouchDriver finger(*screen.window);
        finger.tap(*priceTitle);
        finger.settle();
        EXPECT_EQ(model.sortPropertyName(), std::optional<std::string>("price"));
        EXPECT_TRUE(sortedByPrice(false)) << "descending";
        EXPECT_NE(priceTitle->text().find("↓"), std::string::npos) << priceTitle->text();
        finger.tap(*priceTitle);
        finger.settle();
        EXPECT_TRUE(sortedByPrice(true)) << "ascending";
        EXPECT_NE(priceTitle->text().find("↑"), std::string::npos) << priceTitle->text();
        finger.tap(*priceTitle);
        finger.settle();
        EXPECT_FALSE(model.sortPropertyName());
        EXPECT_EQ(rows(), stored);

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

}  // namespace
}  // namespace zt
