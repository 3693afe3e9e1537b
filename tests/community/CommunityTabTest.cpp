// The community tab: the header of portfolio cards with its pages and sort bar, and the list
// screen paging to its end against the local server, opening the detail pager from a row or a
// card, with its picture on every screen class.

#include "CommunityTestSupport.h"

#include <gmock/gmock.h>

#include <map>
#include <regex>

#include "../ui/Rendering.h"
#include "../ui/ScreenProfile.h"
#include "../ui/TouchDriver.h"

#include "community/BuyCombineHeaderView.h"
#include "community/BuyCombineTableViewCell.h"
#include "community/CorvessaCombineDetailPageViewController.h"
#include "community/CorvessaCombineDetailViewController.h"
#include "community/CorvessaViewController.h"
#include "resources/AppInterfaceFiles.h"
#include "screens/NavigationController.h"
#include "screens/Overlay.h"
#include "screens/ScreenWindow.h"
#include "ui/ColorCustom.h"
#include "ui/ApplicationWindows.h"
#include "ui/ViewUtility.h"

namespace zt::test {
namespace {

CombineBeanPtr card(std::uint32_t id, const std::string& total, const std::string& day = "0") {
    auto bean = std::make_shared<CombineBean>();
    bean->setGroupId(id);
    bean->setTotalIncome(total);
    bean->setDayIncome(day);
    bean->setGroupName("组合" + std::to_string(id % 100));
    return bean;
}

std::shared_ptr<BuyCombineHeaderView> header(double width) {
    auto view = std::make_shared<BuyCombineHeaderView>();
    view->setFrame({{0, 0}, {width, CorvessaViewController::headerHeight(width)}});
    return view;
}

TEST(CardHeaderTest, PagesOfThreeAndThePageControlUnderTheStrip) {
    const struct {
        DeviceProfile profile;
        double width, offset;  // the page control's centre lies width / 3 + offset below the top
    } screens[] = {{DeviceProfile::base(), 320, 20}, {DeviceProfile::medium(), 375, 18}};
    for (const auto& s : screens) {
        ScopedDeviceProfile scoped(s.profile);
        auto view = header(s.width);
        view->configWithCombineBeanViewModelArray(std::nullopt);
        view->layoutIfNeeded();
        EXPECT_EQ(view->cards().size(), 9u);
        EXPECT_EQ(view->pageControl()->numberOfPages(), 3);
        EXPECT_DOUBLE_EQ(view->pageControl()->frame().center().y, s.width / 3 + s.offset) << s.width;

        std::vector<CombineBeanPtr> ten;
        for (std::uint32_t i = 0; i < 10; ++i) ten.push_back(card(22000000 + i, "100"));
        view->configWithCombineBeanViewModelArray(ten);
        EXPECT_EQ(view->cards().size(), 10u);
        EXPECT_EQ(view->pageControl()->numberOfPages(), 4);
        EXPECT_DOUBLE_EQ(view->cards()[9]->frame().x(), 3 * s.width);
    }
    const struct {
        const char* total;
        Color color;
    } colours[] = {{"-1", Q1Color()}, {"0", Q2Color()}, {"1000", Q3Color()}, {"5000", Q4Color()}};
    for (const auto& c : colours) {
        BuyCombineView view(Rect{{0, 0}, {106, 120}});
        view.initWithCombine(card(1, c.total));
        EXPECT_EQ(view.getColor(), c.color) << c.total;
    }
    BuyCombineView rising(Rect{{0, 0}, {106, 120}});
    rising.initWithCombine(card(1, "0", "25"));
    EXPECT_EQ(rising.joinPlusSignBeforeDayIncome(BuyCombineView::getFormatString(std::string("25"))), "+0.25%");
    EXPECT_EQ(rising.joinPlusSignBeforeDayIncome("0.00%"), "+0.00%");
    BuyCombineView flat(Rect{{0, 0}, {106, 120}});
    flat.initWithCombine(card(1, "0", "0"));
    EXPECT_EQ(flat.joinPlusSignBeforeDayIncome("0.00%"), "0.00%");
}

// The percentage a return text shows, its sign's "+" left out: "总 +12.34%" and "12.34%" alike.
std::string percentIn(const std::string& text) {
    std::string plain;
    for (char c : text)
        if (c != '+') plain += c;
    std::smatch found;
    return std::regex_search(plain, found, std::regex("-?[0-9]+\\.[0-9]{2}%")) ? found.str() : "none: " + text;
}

class CommunityTabTest : public CommunityTest {
protected:
    CommunityTabTest() : CommunityTest(firstPortfoliosListing(45)) {}

    std::shared_ptr<CorvessaViewController> showTab(const DeviceProfile& profile) {
        auto tab = std::make_shared<CorvessaViewController>();
        tab->awakeFromNib();
        showInNavigation(profile, tab);
        return tab;
    }
    bool idle(CorvessaViewController& tab) {
        auto& model = *tab.corvessaViewModel();
        return waitFor([&] {
            return !model.loadLastestCommand().isExecuting() && !model.loadHeadCommand().isExecuting() &&
                   !model.loadMineTypeCommand().isExecuting();
        });
    }
    // Total and day return of each card, and of each row on screen, by portfolio.
    using Shown = std::map<std::uint32_t, std::pair<std::string, std::string>>;
    static Shown cardsShown(CorvessaViewController& tab) {
        Shown shown;
        for (const auto& card : tab.buyHeaderView()->cards())
            shown[card->combineBean()->groupId()] = {percentIn(card->lineArray()[0]->text()), percentIn(card->lineArray()[1]->text())};
        return shown;
    }
    static Shown rowsShown(CorvessaViewController& tab) {
        Shown shown;
        auto& table = *tab.tableView();
        const auto& ids = *tab.corvessaViewModel()->tableItems();
        for (int row = 0; row < table.numberOfRows(0); ++row)
            if (auto cell = std::dynamic_pointer_cast<BuyCombineTableViewCell>(table.cellForRow({0, row})))
                shown[ids[static_cast<std::size_t>(row)]] = {percentIn(cell->combineFirstValue().text()),
                                                             percentIn(cell->combineSecondValue().text())};
        return shown;
    }
    // Every row on screen whose portfolio has a card shows the card's returns.
    static void expectOneValue(CorvessaViewController& tab, const char* when) {
        const Shown cards = cardsShown(tab), rows = rowsShown(tab);
        ASSERT_GE(rows.size(), 3u) << when;
        for (const auto& [id, values] : rows)
            if (cards.contains(id)) {
                EXPECT_EQ(cards.at(id), values) << when << ": portfolio " << id;
            }
    }
};

TEST_F(CommunityTabTest, PagesToTheEndUnderTenCardsAndOpensTheDetailPager) {
    ScopedDeviceProfile scoped(DeviceProfile::base());
    auto tab = showTab(DeviceProfile::base());
    auto& model = *tab->corvessaViewModel();
    auto& table = *tab->tableView();
    // Before the first answer: the empty list's text, the footer hidden, nine placeholder cards.
    table.reloadData();
    auto empty = std::dynamic_pointer_cast<Label>(tab->viewForFooter(table, 0));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text(), "正在努力加载数据");
    EXPECT_TRUE(tab->loadMoreFooter()->isHidden());
    EXPECT_EQ(tab->buyHeaderView()->cards().size(), 9u);

    ASSERT_TRUE(idle(*tab));
    settleScreen();
    EXPECT_EQ(table.numberOfRows(0), 20);
    EXPECT_EQ(tab->buyHeaderView()->cards().size(), 10u);
    EXPECT_EQ(tab->buyHeaderView()->pageControl()->numberOfPages(), 4);
    EXPECT_FALSE(tab->viewForFooter(table, 0));
    EXPECT_FALSE(tab->loadMoreFooter()->isHidden());
    for (int rows : {40, 45}) {
        tab->loadMoreFooter()->beginRefreshing();
        ASSERT_TRUE(idle(*tab));
        settleScreen();
        EXPECT_EQ(table.numberOfRows(0), rows);
    }
    tab->loadMoreFooter()->beginRefreshing();
    ASSERT_TRUE(idle(*tab));
    settleScreen();
    EXPECT_EQ(tab->loadMoreFooter()->state(), RefreshState::NoMoreData);
    EXPECT_EQ(tab->loadMoreFooter()->stateLabel().text(), "已经全部加载完毕");
    EXPECT_EQ(listRequests().size(), 4u + 1u) << "three pages, the cards and the relation codes";
    // Follower counts above 10000 read in ten-thousands, with the unit; the demo list has such rows.
    int tenThousands = 0;
    for (int i = 0; i < table.numberOfRows(0); ++i) {
        auto cell = std::dynamic_pointer_cast<BuyCombineTableViewCell>(model.corvessaArrayDataSource()->cellForRow(table, {0, i}));
        ASSERT_TRUE(cell);
        const std::string text = cell->focusNumber().text();
        const bool large = text.find("万") != std::string::npos;
        tenThousands += large;
        EXPECT_THAT(text, ::testing::MatchesRegex(large ? "已有[0-9]+\\.[0-9]万人关注" : "已有[0-9]+人关注")) << i;
    }
    EXPECT_GT(tenThousands, 0);

    // A row opens the pager over the list at its row: a finger flicks to the end and taps row 41.
    TouchDriver finger(*window_);
    const Point middle = TouchDriver::centreOf(table);
    for (int i = 0; i < 30 && table.contentOffset().y < table.maximumContentOffset().y - 0.5; ++i) {
        finger.flick({middle.x, middle.y + 100}, {middle.x, middle.y - 100});
        finger.settle();
    }
    auto row = table.cellForRow({0, 41});
    ASSERT_TRUE(row);
    finger.tap(*row);
    settleScreen();
    auto pager = std::dynamic_pointer_cast<CorvessaCombineDetailPageViewController>(navigation_->viewControllers().back());
    ASSERT_TRUE(pager);
    EXPECT_EQ(pager->groupItems(), *model.tableItems());
    EXPECT_EQ(pager->currentPage()->combineBean()->groupId(), (*model.tableItems())[41]);
    navigation_->pop(false);
    settleScreen();
    // The fourth card opens the pager over the cards at 3: back at the top, a finger swipes the
    // cards to their second page and taps its first card.
    const auto& cards = *model.headerItems();
    table.setContentOffset({0, 0});
    settleScreen();
    const Point header = TouchDriver::centreOf(*tab->buyHeaderView());
    finger.drag({header.x + 100, header.y}, {header.x - 100, header.y});
    finger.settle();
    finger.tap(*tab->buyHeaderView()->cards()[3]);
    settleScreen();
    pager = std::dynamic_pointer_cast<CorvessaCombineDetailPageViewController>(navigation_->viewControllers().back());
    ASSERT_TRUE(pager);
    EXPECT_EQ(pager->groupItems(), cards);
    EXPECT_EQ(pager->currentPage()->combineBean()->groupId(), cards[3]);
    navigation_->pop(false);
    settleScreen();
    ASSERT_TRUE(idle(*tab));

    // Coming back starts the list afresh at row 0.
    EXPECT_EQ(listRequests().back().reqbegin(), 0u);
}

// One portfolio shows one value at one moment: after the server's clock has moved, a visit to the
// first card's portfolio and back leaves the cards, the rows on screen and the page alike, while
// the list's reply is held back and once it has come.
TEST_F(CommunityTabTest, CardsRowsAndThePageShowOneValueAfterTheClockMoves) {
    for (const auto& profile : kScreens) {
        SCOPED_TRACE(profile.name);
        ScopedDeviceProfile scoped(profile);
        BuyCombineDataManager::sharedBuyCombineDataManager().reset();
        auto tab = showTab(profile);
        ASSERT_TRUE(idle(*tab));
        settleScreen();
        auto cardsShown = [&] { return CommunityTabTest::cardsShown(*tab); };
        auto expectOneValue = [&](const char* when) { CommunityTabTest::expectOneValue(*tab, when); };
        const Shown before = cardsShown();

        // Half an hour later a finger opens the first card's portfolio.
        server().clock().step(std::chrono::minutes(30));
        TouchDriver finger(*window_);
        finger.tap(*tab->buyHeaderView()->cards()[0]);
        settleScreen();
        auto pager = std::dynamic_pointer_cast<CorvessaCombineDetailPageViewController>(navigation_->viewControllers().back());
        ASSERT_TRUE(pager);
        auto page = pager->currentPage();
        ASSERT_TRUE(waitFor([&] { return page->detailViewModel()->detailInfoBean() != nullptr; }));
        settleScreen();
        const std::uint32_t opened = page->combineBean()->groupId();
        const std::pair<std::string, std::string> onPage{percentIn(page->totalLabel->text()), percentIn(page->detailInfoLabel->text())};

        // Back, with the list's reply held: what the screen shows comes from the same beans.
        server().faults().set(8500, server::Fault{.hold = true});
        ASSERT_TRUE(navigation_->navigationBar().backButton());
        finger.tap(*navigation_->navigationBar().backButton());
        settleScreen();
        ASSERT_EQ(navigation_->viewControllers().back(), tab);
        expectOneValue("the list's reply held");
        EXPECT_EQ(cardsShown().at(opened), onPage);
        server().faults().clear(8500);
        ASSERT_TRUE(idle(*tab));
        settleScreen();
        expectOneValue("the list's reply come");
        EXPECT_EQ(cardsShown().at(opened), onPage) << "the page and the list at one moment";
        EXPECT_NE(cardsShown(), before) << "the returns moved in half an hour";
        closeWindow();
        server().clock().step(-std::chrono::minutes(30));  // each class from 10:30
    }
}

// Once the clock has moved, a list started afresh (a tab chosen) brings the cards of that moment
// with it: on 日收益, whose rows need not hold the cards' portfolios, and back on 总收益, whose first
// rows are the cards' portfolios in the cards' order with the cards' returns.
TEST_F(CommunityTabTest, TheCardsAreTheRankingOfTheRefreshedRows) {
    for (const auto& profile : kScreens) {
        SCOPED_TRACE(profile.name);
        ScopedDeviceProfile scoped(profile);
        BuyCombineDataManager::sharedBuyCombineDataManager().reset();
        auto tab = showTab(profile);
        ASSERT_TRUE(idle(*tab));
        settleScreen();
        auto& model = *tab->corvessaViewModel();
        auto cardIds = [&] {
            std::vector<std::uint32_t> ids;
            for (const auto& card : tab->buyHeaderView()->cards()) ids.push_back(card->combineBean()->groupId());
            return ids;
        };
        const auto before = cardIds();
        ASSERT_EQ(before, std::vector<std::uint32_t>(model.tableItems()->begin(), model.tableItems()->begin() + 10));

        server().clock().step(std::chrono::hours(3));  // 13:30
        TouchDriver finger(*window_);
        const auto& tabs = tab->buyHeaderView()->sortHelper()->titleArray();
        std::vector<Shown> cards;
        for (std::size_t tapped : {1u, 0u}) {  // "日收益", then "总收益"
            SCOPED_TRACE(tabs[tapped]->text());
            finger.tap(*tabs[tapped]);
            ASSERT_TRUE(idle(*tab));
            settleScreen();
            expectOneValue(*tab, "after the refresh");
            cards.push_back(cardsShown(*tab));
        }
        // The clock stood still between the two: the cards showed one value each time.
        EXPECT_EQ(cards[0], cards[1]);
        const std::vector<std::uint32_t> firstRows(model.tableItems()->begin(), model.tableItems()->begin() + 10);
        ASSERT_NE(firstRows, before) << "the ranking did not move in three hours";
        EXPECT_EQ(cardIds(), firstRows);
        EXPECT_EQ(*model.headerItems(), firstRows);
        closeWindow();
        server().clock().step(-std::chrono::hours(3));  // each class from 10:30
    }
}

TEST_F(CommunityTabTest, AGuestsMineTabOnlyAsksToLogIn) {
    ScopedDeviceProfile scoped(DeviceProfile::base());
    auto tab = showTab(DeviceProfile::base());
    ASSERT_TRUE(idle(*tab));
    settleScreen();
    const auto before = listRequests().size();
    auto& sort = *tab->buyHeaderView()->sortHelper();
    auto mine = sort.titleArray().back();
    ASSERT_EQ(mine->text(), "我的组合");
    TouchDriver(*window_).tap(*mine);
    auto overlay = Overlay::find(*window_);
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->detailLabel().text(), "请先登录,获取我的组合");
    settleScreen();
    EXPECT_EQ(listRequests().size(), before);
    EXPECT_EQ(sort.titleArray().front()->textColor(), C3Color()) << "总收益 stays highlighted";
}

TEST_F(CommunityTabTest, Pictures) {
    for (const auto& profile : kScreens) {
        ScopedDeviceProfile scoped(profile);
        BuyCombineDataManager::sharedBuyCombineDataManager().reset();
        auto tab = showTab(profile);
        ASSERT_TRUE(idle(*tab));
        settleScreen();
        writeWindowPNG(*window_, "community-list");
        closeWindow();
    }
}

}  // namespace
}  // namespace zt::test
