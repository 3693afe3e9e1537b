// The market tab, the hot spots and the rankings end to end against the local quote server on the
// test clock, with their pictures on every screen class.

#include "account/UserAccountManager.h"
#include "app/MainViewController.h"
#include "equipment/EquipGridCells.h"
#include "equipment/EquipScreens.h"
#include "equipment/EquipYRWNCells.h"
#include "equipment/EquipViewController.h"
#include "market/GoodsRankPagerViewController.h"
#include "market/GoodsOfGroupRankListViewController.h"
#include "market/GroupRankPagerViewController.h"
#include "market/GroupRankTableViewCell.h"
#include "market/MarketFocusCells.h"
#include "market/MarketFocusViewController.h"
#include "market/MarketViewController.h"
#include "market/news/MarketExplainViewController.h"
#include "market/news/MarketNewsViewController.h"
#include "market/news/NewsDetailViewController.h"

#include "../services/NetTestSupport.h"
#include "../ui/Rendering.h"
#include "../ui/ScreenProfile.h"
#include "../ui/Toast.h"
#include "../ui/TouchDriver.h"

#include "foundation/Clock.h"
#include "foundation/DispatchQueue.h"
#include "foundation/MainLoop.h"
#include "foundation/NumberValue.h"
#include "messages/MarketFocusRequest.h"
#include "resources/AppInterfaceFiles.h"
#include "screens/InterfaceFiles.h"
#include "screens/NavigationController.h"
#include "signals/PropertySignals.h"
#include "screens/RefreshControl.h"
#include "screens/ScreenWindow.h"
#include "services/BaseViewModel.h"
#include "services/MarketDateTimeManager.h"
#include "services/ServiceCatalogue.h"
#include "services/StockConstants.h"
#include "ui/ApplicationWindows.h"
#include "ui/ColorCustom.h"
#include "ui/DeviceUtility.h"
#include "ui/QVTabScrollView.h"
#include "views/Button.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace zt {
namespace {

using test::NotificationLog;
using test::ScopedDeviceProfile;

std::string hex(const Bytes& bytes) {
    std::string text;
    char buffer[4];
    for (auto byte : bytes) {
        std::snprintf(buffer, sizeof buffer, "%02x ", byte);
        text += buffer;
    }
    if (!text.empty()) text.pop_back();
    return text;
}

DynaValueData_ReplyDynaQuota element(std::uint32_t id, std::vector<std::string> values) {
    auto builder = DynaValueData_ReplyDynaQuota::builder().setGoodsId(id);
    for (auto& value : values) builder.addRepFieldValue(value);
    return builder.build();
}

// ---- without the server

TEST(MarketPacksTest, EachRequestHeader) {
    const auto tiles = MarketViewModel::packParameters().build();
    EXPECT_EQ(tiles.classType(), 4u);
    EXPECT_EQ(std::vector<std::uint32_t>(tiles.goodsId().begin(), tiles.goodsId().end()), StockConstants::indexStockIds());
    EXPECT_EQ(std::vector<std::int32_t>(tiles.reqFields().begin(), tiles.reqFields().end()), (std::vector<std::int32_t>{4, -120, -140}));
    EXPECT_EQ(tiles.sortField(), -2);
    EXPECT_FALSE(tiles.sortOrder());
    EXPECT_EQ(tiles.reqSize(), 4u);

    auto sectors = GroupRankListViewModel::initWithClassType(1);
    auto first = sectors->packParameters(false).build();
    EXPECT_EQ(first.classType(), 1u);
    EXPECT_EQ(first.groupType(), 0u);
    EXPECT_EQ(std::vector<std::int32_t>(first.reqFields().begin(), first.reqFields().end()),
              (std::vector<std::int32_t>{4, -1, -120, -140, 678, -20003, -20001}));
    EXPECT_EQ(first.sortField(), -140);
    EXPECT_TRUE(first.sortOrder());
    EXPECT_EQ(first.reqBegin(), 0u);
    EXPECT_EQ(first.reqSize(), 50u);

    const struct {
        std::uint32_t sector, classType;
    } sectorsOfKinds[] = {{2001000, 0}, {2002000, 1}, {2003000, 2}, {1, 0}};
    auto stocksOfSector = GoodsOfGroupRankListViewModel::create();
    for (const auto& c : sectorsOfKinds) {
        auto sector = std::make_shared<GoodsModel>();
        sector->setGoodsId(c.sector);
        stocksOfSector->setModel(sector);
        auto request = stocksOfSector->packParameters().build();
        EXPECT_EQ(request.classType(), c.classType) << c.sector;
        EXPECT_EQ(request.groupType(), c.sector);
        EXPECT_EQ(request.reqSize(), 50u);
    }
    EXPECT_EQ(stocksOfSector->numberOfItems(), 1u);  // before a reply: the sector's own row

    auto board = GoodsRankListViewModel::initWithGroupType(8192, false).get()->packParameters().build();
    EXPECT_EQ(board.classType(), 3u);
    EXPECT_EQ(board.groupType(), 8192u);
    EXPECT_FALSE(board.sortOrder());
    EXPECT_EQ(std::vector<std::int32_t>(board.reqFields().begin(), board.reqFields().end()), (std::vector<std::int32_t>{4, -1, -120, -140}));

    EXPECT_EQ(hex(MarketFocusViewModel::packParameters()), "08 00 10 00 18 06 20 10");
}

TEST(MarketPacksTest, TilesTakeThreeValuesAndMatchById) {
    auto reply = DynaValueData_Reply::builder()
                     .addQuotaValue(element(1399006, {"1964520", "-22340", "-112"}))
                     .addQuotaValue(element(1, {"3248200", "37520", "125"}))
                     .addQuotaValue(element(1399001, {"10188400", "9980"}))  // two values: id only
                     .addQuotaValue(element(1399005, {"6892590", "-16620", "-24", "7"}))
                     .setRepBegin(0).setTotalSize(4).setCurUpdateMarketTime(0).setCurUpdateMarketDate(0).setSortField(-2).setSortOrder(false)
                     .build();
    auto models = readIndexReply(reply);
    ASSERT_EQ(models.size(), 4u);
    EXPECT_EQ(models[1]->getZDFPercentString() + "  " + models[1]->getZhangDieString(), "1.25%  37.52");
    EXPECT_EQ(models[2]->price(), 0);
    EXPECT_EQ(models[3]->price(), 0);

    ScopedDeviceProfile scoped(DeviceProfile::base());
    registerAppInterfaceFiles();
    auto screen = makeMarketMainScreen();
    screen->setNibBuilder({});  // keep the tiles only
    screen->indexCellViews.clear();
    for (int i = 0; i < 4; ++i) screen->indexCellViews.push_back(std::make_shared<StockIndexCellView>(Rect{0, 0, 150, 52}));
    screen->setupIndexInfos();
    EXPECT_FALSE(screen->indexCellViews[0]->isUserInteractionEnabled());
    EXPECT_EQ(screen->indexCellViews[0]->stockNameLabel().text(), "主要指数");
    screen->updateIndexTiles(models);
    EXPECT_EQ(screen->indexCellViews[0]->infoLabel().text(), "1.25%  37.52");
    EXPECT_EQ(screen->indexCellViews[3]->priceLabel().text(), "1964.52");
    EXPECT_NE(screen->indexCellViews[1]->stockNameLabel().text(), "主要指数");  // id only: named from the table
    EXPECT_TRUE(screen->indexCellViews[1]->isUserInteractionEnabled());
    EXPECT_EQ(screen->indexCellViews[2]->backgroundColor(), T3Color());
}

TEST(MarketPacksTest, HotSectorsAreTheStrongThenThreeWeak) {
    auto sectors = [](int count, std::uint32_t first) {
        std::vector<DynaValueData_ReplyDynaQuota> rows;
        for (int i = 0; i < count; ++i) rows.push_back(element(first + static_cast<std::uint32_t>(i), {std::to_string(100 - i)}));
        return rows;
    };
    const struct {
        int strong, weak;
        std::size_t cells;
    } cases[] = {{6, 5, 9}, {2, 1, 3}, {0, 0, 0}};
    for (const auto& c : cases) {
        auto builder = MarketFocus_Reply::builder().setCurUpdateMarketTime(0).setCurUpdateMarketDate(0);
        for (auto& row : sectors(c.strong, 2001001)) builder.addQuotaStrongGroup(row);
        for (auto& row : sectors(c.weak, 2002001)) builder.addQuotaWeakGroup(row);
        builder.addQuotaStrongGoods(element(600000, {"1001", "10500"}));
        builder.addQuotaWeakGoods(element(600001, {"-990"}));  // one value short: id only
        auto items = readMarketFocusReply(builder.build());
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(items[0].size(), c.cells);
        EXPECT_EQ(items[1][0]->price(), 10500);
        EXPECT_EQ(items[1][0]->ZDF(), 1001);
        EXPECT_EQ(items[2][0]->ZDF(), 0);
    }
    // The border rule of the grid: no right border in the last column, no bottom border from the
    // third row on.
    ScopedDeviceProfile scoped(DeviceProfile::base());
    registerAppInterfaceFiles();
    auto page = std::static_pointer_cast<MarketFocusViewController>(InterfaceFiles::instantiate("MarketMain", "MarketFocusViewController"));
    page->view()->setFrame({0, 0, 320, 1200});
    auto& collection = *page->collectionView();
    collection.reloadData();
    collection.layoutIfNeeded();
    for (int row = 0; row < 9; ++row) {
        auto cell = std::dynamic_pointer_cast<FocusGroupCollectionViewCell>(collection.cellForItem({0, row}));
        ASSERT_TRUE(cell) << row;
        EXPECT_EQ(cell->rightBorderHidden(), row % 3 == 2) << row;
        EXPECT_EQ(cell->bottomBorderHidden(), row >= 6) << row;
        EXPECT_FALSE(page->shouldHighlightItem(collection, {0, row}));  // placeholders
    }
    EXPECT_EQ(collection.numberOfItems(1), 10);
}

// ---- against the server

class MarketScreensTest : public test::NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        storeLocalServer();
        registerAppInterfaceFiles();
    }
    void TearDown() override {
        closeTheWindow();
        NetTest::TearDown();
    }
    // Takes the window down with its screens, as between the cases of a table.
    void closeTheWindow() {
        removeApplicationWindow(window_.get());
        window_.reset();
        tabBar_.reset();
        MainLoop::shared().drain();
    }
    // The market tab in a navigation controller on a window of the profile.
    std::shared_ptr<MarketViewController> showMarket(const DeviceProfile& profile) {
        window_ = std::make_shared<ScreenWindow>(profile);
        auto market = makeMarketMainScreen();
        market->awakeFromNib();
        navigation_ = std::make_shared<NavigationController>(market);
        window_->setRootViewController(navigation_);
        MainLoop::shared().drain();
        return market;
    }
    // The market tab as the application shows it: the first tab of the main tab bar, its navigation
    // bar above and the tab bar below.
    std::shared_ptr<MarketViewController> showMarketInTheTabBar(const DeviceProfile& profile) {
        // The program's own version, which the server offers as the latest: no update alert.
        setMainBundleInfo(Value{{"CFBundleDisplayName", "Zentar"}, {"CFBundleVersion", "1"}, {"CFBundleShortVersionString", "1.0.0"}});
        window_ = std::make_shared<ScreenWindow>(profile);
        tabBar_ = std::make_shared<MainViewController>();
        window_->setRootViewController(tabBar_);
        MainLoop::shared().drain();
        navigation_ = std::dynamic_pointer_cast<NavigationController>(tabBar_->viewControllers().front());
        if (!navigation_) return nullptr;
        return std::dynamic_pointer_cast<MarketViewController>(navigation_->viewControllers().front());
    }
    bool waitFor(const std::function<bool()>& condition) { return test::waitFor(condition, std::chrono::seconds(20)); }
    // Waits until the server holds `count` answers of the service.
    bool heldAnswers(std::int32_t service, std::size_t count) {
        return waitFor([&] { return server().faults().heldCount(service) == count; });
    }
    void settle(Duration time = std::chrono::milliseconds(500)) {
        MainLoop::shared().drain();
        clock_.advance(time);
        MainLoop::shared().drain();
    }
    // The number of requests of the service once no new one has come for a while.
    // The count once it has stood still for a second with the server answering nothing (a loaded
    // machine can hold a request back for longer than one short pause).
    std::size_t settledCount(std::int32_t service) {
        std::size_t count = requestsOf(service).size();
        for (int round = 0, still = 0; round < 100 && still < 4; ++round) {
            test::settle(std::chrono::milliseconds(250));
            const std::size_t now = requestsOf(service).size();
            still = now == count && server().servicesInWork() == 0 ? still + 1 : 0;
            count = now;
        }
        return count;
    }
    std::vector<std::string> requestsOf(std::int32_t service) {
        std::vector<std::string> bodies;
        for (const auto& entry : server().journal().entriesFor(service)) bodies.push_back(entry.body);
        return bodies;
    }
    // A finger's tap on the middle of a view.
    void tap(const View& view) {
        window_->layoutIfNeeded();
        test::TouchDriver(*window_).tap(view);
        MainLoop::shared().drain();
    }
    // The ranking the hot-spot screen's more button of `section` opens, pushed as the app does.
    ViewControllerPtr openRanking(MarketViewController& market, long section) {
        auto focus = std::static_pointer_cast<MarketFocusViewController>(market.marketTabPagerViewcontroller()->tabs()[1].viewController);
        focus->pushMoreRankPageViewController(section);
        settle(std::chrono::seconds(1));  // the push's animation
        return navigation_->viewControllers().back();
    }

    // The reply text (msgData) of a JSON service asked directly, as the server answers it now.
    std::string askDirectly(std::int32_t service, const Value& parameters) {
        auto reference = std::make_shared<BaseViewModel>();
        std::optional<std::string> text;
        auto asking = reference->sendJsonHttpRequest(service, parameters).deliverOnMain().subscribe(
            [&](const MessageCommon& reply) { text = reply.msgData(); }, [&](const Error&) { text = ""; });
        EXPECT_TRUE(waitFor([&] { return text.has_value(); }));
        return text.value_or("");
    }

    TestClock clock_;
    std::shared_ptr<ScreenWindow> window_;
    std::shared_ptr<MainViewController> tabBar_;
    std::shared_ptr<NavigationController> navigation_;
};

TEST_F(MarketScreensTest, PullRefreshesTilesAndHotSpotsAndEndsOnTheirAnswerOrError) {
    auto market = showMarket(DeviceProfile::base());
    ASSERT_TRUE(waitFor([&] { return market->indexCellViews[0]->isUserInteractionEnabled(); }));
    for (bool refused : {false, true}) {
        if (refused) {
            server::Fault fault;
            fault.refuse = true;
            server().faults().set(kServiceMarketFocus, fault);
        }
        NotificationLog pulls("refreshMarket"), ends("refreshEndMarket");
        market->refreshHeader()->beginRefreshing();
        EXPECT_EQ(pulls.notifications.size(), 1u);
        EXPECT_TRUE(market->refreshHeader()->isRefreshing());
        ASSERT_TRUE(waitFor([&] { return !ends.notifications.empty(); })) << refused;
        settle();
        EXPECT_FALSE(market->refreshHeader()->isRefreshing());
    }
    server().faults().clearAll();
}

TEST_F(MarketScreensTest, TimersFollowTheIntervalAndTheScreen) {
    auto market = showMarket(DeviceProfile::base());
    ASSERT_TRUE(market->timer().timer());
    EXPECT_EQ(market->timer().timer()->interval(), std::chrono::seconds(30));  // nothing stored
    for (int cycle = 0; cycle < 100; ++cycle) {
        market->beginAppearanceTransition(false, false);
        market->endAppearanceTransition();
        EXPECT_FALSE(market->timer().timer());
        market->beginAppearanceTransition(true, false);
        market->endAppearanceTransition();
    }
    auto timer = market->timer().timer();
    ASSERT_TRUE(timer);
    market->beginAppearanceTransition(false, false);
    market->endAppearanceTransition();
    EXPECT_FALSE(timer->isValid());

    // A changed interval while hidden arms nothing; the next appearance reads it.
    StandardUserDefaultsManager::sharedStandardUserDefaultsManager().setUserData(Value{{"wifi", 32767}, {"noWifi", 32767}}, "updateTimeInterval");
    NotificationCenter::defaultCenter().post("refreshTimeIntervalChanged");
    MainLoop::shared().drain();
    EXPECT_FALSE(market->timer().timer());
    market->beginAppearanceTransition(true, false);
    market->endAppearanceTransition();
    ASSERT_TRUE(waitFor([&] { return !market->marketViewModel()->isLoading(); }));
    const auto before = settledCount(kServiceDynaValueData);  // the earlier appearances' requests are all in
    settle(std::chrono::seconds(600));
    EXPECT_EQ(market->timer().timer()->interval(), std::chrono::seconds(32767));
    EXPECT_EQ(requestsOf(kServiceDynaValueData).size(), before);  // never in practice
}

TEST_F(MarketScreensTest, SectorRankingPagesWithoutLosingRowsAndOpensASectorsStocks) {
    auto market = showMarket(DeviceProfile::base());
    auto pager = std::make_shared<GroupRankPagerViewController>();
    navigation_->push(pager, false);
    settle();
    test::TouchDriver finger(*window_);
    finger.tap(*pager->header()->tabViews().at(1));  // "概念板块"
    settle();
    ASSERT_EQ(pager->selectedIndex(), 1);
    auto page = std::static_pointer_cast<GroupRankListViewController>(pager->tabs()[1].viewController);
    auto model = page->rankViewModel();
    ASSERT_TRUE(waitFor([&] { return model->items().size() == 50; }));
    model->loadMore().subscribe([](const Unit&) {});
    ASSERT_TRUE(waitFor([&] { return model->items().size() == 100; }));
    model->loadMore().subscribe([](const Unit&) {});
    ASSERT_TRUE(waitFor([&] { return model->isFinished(); }));
    std::vector<std::string> begins;
    for (const auto& body : requestsOf(kServiceDynaValueData))
        if (body.find("classType: 0 ") != std::string::npos && body.find("groupType: 0 ") != std::string::npos)
            begins.push_back(body.substr(body.find("reqBegin:")));
    ASSERT_GE(begins.size(), 3u);
    EXPECT_EQ(begins[begins.size() - 2].rfind("reqBegin: 51 ", 0), 0u);
    EXPECT_EQ(begins.back().rfind("reqBegin: 101 ", 0), 0u);
    const auto asked = requestsOf(kServiceDynaValueData).size();
    model->loadMore().subscribe([](const Unit&) {});  // the end: nothing more is asked
    settle();
    EXPECT_EQ(requestsOf(kServiceDynaValueData).size(), asked);

    // Joined, the pages are the server's whole list in its order: nothing lost, nothing repeated.
    std::vector<std::uint32_t> shown, whole;
    for (const auto& row : model->items()) shown.push_back(row->goodsId());
    bool answered = false;
    auto all = model->sendPBHttpRequest(kServiceDynaValueData, model->packParameters(true, 10000).data())
                   .flattenMap([](const Bytes& bytes) { return decodeReply<DynaValueData_Reply>(bytes); })
                   .deliverOnMain()
                   .subscribe([&](const DynaValueData_Reply& reply) {
                       for (const auto& quota : reply.quotaValue()) whole.push_back(quota.goodsId());
                       answered = true;
                   });
    ASSERT_TRUE(waitFor([&] { return answered; }));
    EXPECT_GT(whole.size(), 100u);
    EXPECT_EQ(shown, whole);

    // A sector's stocks: the page's timer stops; closing restarts it without a request.
    ASSERT_TRUE(model->updateTimer().timer());
    page->showGoodsListForGroup(model->items()[0]);
    auto overlay = page->goodsOfGroupController();
    ASSERT_TRUE(waitFor([&] { return overlay->rankViewModel()->items().size() > 0; }));
    EXPECT_FALSE(model->updateTimer().timer());
    EXPECT_EQ(overlay->rankViewModel()->numberOfItems(), overlay->rankViewModel()->items().size() + 1);
    const auto beforeClose = requestsOf(kServiceDynaValueData).size();
    page->removeGoodsOfGroupRankListViewController();
    settle();
    EXPECT_TRUE(model->updateTimer().timer());
    EXPECT_EQ(requestsOf(kServiceDynaValueData).size(), beforeClose);
    EXPECT_EQ(overlay->rankViewModel()->numberOfItems(), 1u);  // forgot the sector
}

// ---- under the finger

class MarketTabTouchTest : public MarketScreensTest {
protected:
    // The market tab with its tiles and hot spots in, on the application's tab bar.
    void open(const DeviceProfile& profile = DeviceProfile::base()) {
        market = showMarketInTheTabBar(profile);
        ASSERT_TRUE(market);
        focus = std::static_pointer_cast<MarketFocusViewController>(market->marketTabPagerViewcontroller()->tabs()[1].viewController);
        ASSERT_TRUE(waitFor([&] { return market->indexCellViews[3]->isUserInteractionEnabled() &&
                                         focus->focusViewModel()->items()[1][0]->goodsId() != 0; }));
        settle();
        finger = std::make_unique<test::TouchDriver>(*window_);
    }
    ScrollView& scroll() { return *market->parentScrollView; }
    Point centreOf(const View& view) { return test::TouchDriver::centreOf(view); }
    Point hotSpotCell() { return centreOf(*focus->collectionView()->cellForItem({0, 0})); }
    Point stockRow() { return centreOf(*focus->collectionView()->cellForItem({1, 0})); }
    Point tab(long i) { return centreOf(*market->marketTabPagerViewcontroller()->header()->tabViews().at(i)); }
    // Selects a page of the pager by a tap on its tab and lets the page load.
    void selectPage(long i) {
        finger->tap(tab(i));
        finger->settle();
    }
    std::shared_ptr<MarketNewsViewController> newsPage() {
        return std::static_pointer_cast<MarketNewsViewController>(market->marketTabPagerViewcontroller()->tabs()[0].viewController);
    }
    // The first button titled `title` under `view`, if shown.
    static Button* button(View& view, const std::string& title) {
        if (auto* b = dynamic_cast<Button*>(&view); b && b->titleForState(ControlState::Normal) == title && !b->isHidden()) return b;
        for (auto& sub : view.subviews())
            if (auto* found = button(*sub, title)) return found;
        return nullptr;
    }
    // Wholly between the top of the market's scroll view and the top of the tab bar.
    bool onScreen(const View& view) {
        Rect r = view.convertRect(view.bounds(), nullptr);
        return r.maxY() <= tabBarTop() + 0.5 && r.minY() >= scroll().convertRect(scroll().bounds(), nullptr).minY() - 0.5;
    }
    double tabBarTop() { return tabBar_->tabBar().convertRect(tabBar_->tabBar().bounds(), nullptr).minY(); }
    // Flicks until the foot of the chosen page shows.
    void toTheFoot() {
        for (int i = 0; i < 40 && scroll().contentOffset().y < scroll().maximumContentOffset().y - 0.5; ++i) {
            finger->flick({160, 500}, {160, 150});
            finger->settle();
        }
        window_->layoutIfNeeded();
    }
    // Flicks to the chosen page's foot and taps "点击加载更多" there.
    void tapLoadMore(TableView& table) {
        toTheFoot();
        Button* more = button(table, "点击加载更多");
        ASSERT_TRUE(more);
        ASSERT_TRUE(onScreen(*more));
        finger->tap(*more);
    }
    void tapLoadMore(MarketNewsViewController& news) { tapLoadMore(*news.tableView()); }
    // From its first 15 rows, the news list paged at its foot until it holds 99 (each older page
    // repeats its anchor and adds 14).
    void pageNewsTo99(MarketNewsViewController& news) {
        ASSERT_TRUE(waitFor([&] { return news.newsViewModel()->items().size() == 15; }));
        finger->settle();
        while (news.newsViewModel()->items().size() < 99) {
            const auto before = news.newsViewModel()->items().size();
            SCOPED_TRACE(before);
            ASSERT_NO_FATAL_FAILURE(tapLoadMore(news));
            ASSERT_TRUE(waitFor([&] { return news.newsViewModel()->items().size() == before + 14; })) << before;
            finger->settle();
        }
    }
    std::shared_ptr<MarketExplainViewController> commentaryPage() {
        return std::static_pointer_cast<MarketExplainViewController>(market->marketTabPagerViewcontroller()->tabs()[2].viewController);
    }
    static std::vector<std::int32_t> explainIds(const MarketExplainViewModel::Items& items) {
        std::vector<std::int32_t> ids;
        for (const auto& item : items) ids.push_back(item->explainId());
        return ids;
    }
    // The ids of the newest `count` commentary items of the day the page asks for, as the server lists them now.
    std::vector<std::int32_t> newestCommentary(const MarketExplainViewModel& model, std::size_t count) {
        Value newest = model._packParameters(-1);
        newest["size"] = static_cast<std::int32_t>(count);
        auto read = JSONParser::parseExplain(askDirectly(kServiceExplain, newest));
        return read ? explainIds(read->explain) : std::vector<std::int32_t>{};
    }

    std::shared_ptr<MarketViewController> market;
    std::shared_ptr<MarketFocusViewController> focus;
    std::unique_ptr<test::TouchDriver> finger;
};

// The hot spots' more buttons, tapped by a finger once dragged into view, open both rankings.
TEST_F(MarketTabTouchTest, MoreButtonsOpenBothRankings) {
    open();
    selectPage(1);
    // Drags the page up until the header of `section` is on screen, then taps its more button.
    auto tapMore = [&](int section) {
        for (int i = 0; i < 20; ++i) {
            window_->layoutIfNeeded();
            auto header = std::dynamic_pointer_cast<FocusCollectionHeaderView>(
                focus->collectionView()->supplementaryView(SupplementaryKind::Header, section));
            if (header && onScreen(*header->moreButton)) {
                finger->tap(*header->moreButton);
                finger->settle();
                return true;
            }
            finger->drag({160, 450}, {160, 350});
            finger->settle();
        }
        return false;
    };
    ASSERT_TRUE(tapMore(0));
    EXPECT_TRUE(std::dynamic_pointer_cast<GroupRankPagerViewController>(navigation_->viewControllers().back()));
    navigation_->pop(false);
    finger->settle();
    ASSERT_TRUE(tapMore(2));
    auto fallers = std::dynamic_pointer_cast<GoodsRankPagerViewController>(navigation_->viewControllers().back());
    ASSERT_TRUE(fallers);
    EXPECT_FALSE(fallers->isDescend());
    // Every board's page asks ascending and shows "↑" on the change percent. The market's own
    // refresh may be journalled after a page's request, so the page's is the last of class 3.
    for (std::size_t i = 0; i < fallers->tabs().size(); ++i) {
        auto page = std::static_pointer_cast<GoodsRankListViewController>(fallers->tabs()[i].viewController);
        window_->layoutIfNeeded();
        finger->tap(*fallers->header()->tabViews().at(i));
        finger->settle();
        ASSERT_TRUE(waitFor([&] { return page->arrayDataSource() && page->arrayDataSource()->items().size() == 50; })) << i;
        EXPECT_EQ(page->sortLabels[2]->text(), "涨跌幅↑");
        const auto bodies = requestsOf(kServiceDynaValueData);
        auto board = std::find_if(bodies.rbegin(), bodies.rend(), [](const std::string& body) { return body.find("classType: 3") != std::string::npos; });
        ASSERT_NE(board, bodies.rend()) << i;
        EXPECT_NE(board->find("sortOrder: false"), std::string::npos) << *board;
    }
    std::set<std::string> boards;
    for (const auto& body : requestsOf(kServiceDynaValueData))
        if (body.find("classType: 3") != std::string::npos) boards.insert(body.substr(body.find("groupType:"), 20));
    EXPECT_EQ(boards.size(), 4u);
}

TEST_F(MarketTabTouchTest, AnUpwardDragFromAnywhereScrollsTheTab) {
    open();
    struct Start {
        const char* name;
        std::function<Point()> at;
    } starts[] = {
        {"a tile", [&] { return centreOf(*market->indexCellViews[1]); }},
        {"the tab strip", [&] { return tab(1); }},
        {"a hot-spot cell", [&] { return hotSpotCell(); }},
        {"a stock row", [&] { return stockRow(); }},
    };
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        scroll().setContentOffset({0, 0});
        Point p = start.at();
        finger->drag(p, {p.x, p.y - 60});
        finger->settle();
        EXPECT_NEAR(scroll().contentOffset().y, 60, 0.5);
    }
    // A news row too, once the news page is chosen by its tab.
    selectPage(0);
    auto news = newsPage();
    ASSERT_TRUE(waitFor([&] { return news->newsViewModel()->items().size() >= 15; }));
    settle();
    scroll().setContentOffset({0, 0});
    window_->layoutIfNeeded();
    auto rows = news->tableView()->visibleCells();
    ASSERT_FALSE(rows.empty());
    Point p = centreOf(*rows.front());
    finger->drag(p, {p.x, p.y - 60});
    finger->settle();
    EXPECT_NEAR(scroll().contentOffset().y, 60, 0.5) << "a news row";
}

TEST_F(MarketTabTouchTest, AfterAFlickTheTabDragsBackAndPullsToRefreshFromItsPages) {
    open();
    const double H = MarketViewController::headHeight();
    finger->flick(stockRow(), {stockRow().x, stockRow().y - 250});
    finger->settle();
    ASSERT_GT(scroll().contentOffset().y, H) << "the tiles are out of view";
    // Back down from the middle of the page, where the hot spots show now.
    Point middle{160, window_->bounds().height() / 2};
    for (int i = 0; i < 20 && scroll().contentOffset().y > 0; ++i) {
        // No further than the top: a longer pull would refresh.
        const double by = std::max(12.0, std::min(250.0, scroll().contentOffset().y));
        finger->drag({middle.x, middle.y - 100}, {middle.x, middle.y - 100 + by});
        finger->settle();
    }
    EXPECT_EQ(scroll().contentOffset().y, 0);

    // The hot spots' answer, which ends the refresh, is held while the header is looked at.
    NotificationLog pulls("refreshMarket"), ends("refreshEndMarket");
    server().faults().set(kServiceMarketFocus, server::Fault{.delay = std::chrono::milliseconds(1500)});
    finger->drag(stockRow(), {stockRow().x, stockRow().y + 200});
    EXPECT_TRUE(market->refreshHeader()->isRefreshing());
    EXPECT_EQ(pulls.notifications.size(), 1u);
    server().faults().clearAll();
    EXPECT_TRUE(waitFor([&] { return !ends.notifications.empty(); }));
}

TEST_F(MarketTabTouchTest, TheStripPinsOncePastTheHead) {
    open();
    const double H = MarketViewController::headHeight();
    struct Case {
        double dragged, stripY;
    } cases[] = {{H - 20, 0}, {H, 0}, {H + 1, 1}, {H + 40, 40}};
    auto& strip = *market->marketTabPagerViewcontroller()->header();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dragged);
        scroll().setContentOffset({0, 0});
        finger->drag(stockRow(), {stockRow().x, stockRow().y - c.dragged});
        finger->settle();
        ASSERT_NEAR(scroll().contentOffset().y, c.dragged, 0.01);
        EXPECT_NEAR(strip.frame().minY(), c.stripY, 0.01);
    }
}

TEST_F(MarketTabTouchTest, TheContentIsAsTallAsTheChosenPageAndNoTaller) {
    open();
    const double H = MarketViewController::headHeight(), M = MarketViewController::headMargin();
    const double navigationBottom = navigation_->navigationBar().frame().maxY();
    auto expected = [&](double pageHeight) {
        return std::max(pageHeight + H + 2 * M + navigationBottom, window_->bounds().height() + H + 2 * M);
    };
    EXPECT_NEAR(scroll().contentSize().height, expected(focus->collectionView()->contentSize().height), 0.5);
    selectPage(0);
    auto news = newsPage();
    ASSERT_TRUE(waitFor([&] { return news->newsViewModel()->items().size() >= 15; }));
    finger->settle();
    const double newsHeight = news->tableView()->contentSize().height;
    EXPECT_GT(newsHeight, window_->bounds().height());
    EXPECT_NEAR(scroll().contentSize().height, expected(newsHeight), 0.5);
    EXPECT_FALSE(news->tableView()->isScrollEnabled()) << "the tab scrolls the page";
    // Back and forth between news and commentary adds nothing.
    for (int round = 0; round < 3; ++round) {
        selectPage(2);
        selectPage(0);
        ASSERT_TRUE(waitFor([&] { return !news->newsViewModel()->isLoading(); }));
        finger->settle();
    }
    EXPECT_NEAR(scroll().contentSize().height, expected(news->tableView()->contentSize().height), 0.5);
}

TEST_F(MarketTabTouchTest, TheNewsFootReachedByDraggingLoadsUpToTheLastRows) {
    open();
    selectPage(0);
    auto news = newsPage();
    ASSERT_NO_FATAL_FAILURE(pageNewsTo99(*news));
    toTheFoot();
    Button* more = button(*news->tableView(), "点击加载更多");
    ASSERT_TRUE(more);
    EXPECT_TRUE(onScreen(*more));
    // The last row sits just above the foot.
    auto rows = news->tableView()->visibleCells();
    ASSERT_FALSE(rows.empty());
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](auto& cell) { return onScreen(*cell); }));
}

// The news list paged to its end at 99 rows: the next tap asks for the one item left, whose page
// is its anchor alone and adds no row; that ends the list, so the tap after it says "没有更多数据"
// without asking, and the rows stay as they were.
TEST_F(MarketTabTouchTest, TheNewsListsLastPageEndsItAndTheNextTapSaysSo) {
    open();
    addApplicationWindow(window_);  // where the toasts show
    selectPage(0);
    auto news = newsPage();
    auto& model = *news->newsViewModel();
    ASSERT_NO_FATAL_FAILURE(pageNewsTo99(*news));
    const NewsModelList rows = model.items();
    auto expectRows = [&] {
        EXPECT_EQ(model.items(), rows);
        window_->layoutIfNeeded();
        EXPECT_EQ(news->tableView()->numberOfRows(0), 99);
        EXPECT_TRUE(button(*news->tableView(), "点击加载更多"));
    };

    const std::size_t asked = requestsOf(kServiceNews).size();
    ASSERT_NO_FATAL_FAILURE(tapLoadMore(*news));
    ASSERT_TRUE(waitFor([&] { return requestsOf(kServiceNews).size() == asked + 1 && !model.loadMoreMarketNewsCommand().isExecuting(); }));
    EXPECT_EQ(Value::parse(requestsOf(kServiceNews).back())["count"], 1);
    finger->settle();
    expectRows();
    EXPECT_FALSE(test::toastText(*window_)) << "the last page was refused";

    ASSERT_NO_FATAL_FAILURE(tapLoadMore(*news));
    ASSERT_TRUE(waitFor([&] { return test::toastText(*window_).has_value(); })) << "the tap at the end said nothing";
    EXPECT_EQ(test::toastText(*window_), std::optional<std::string>("没有更多数据"));
    finger->settle();
    EXPECT_EQ(requestsOf(kServiceNews).size(), asked + 1) << "asked again at the end";
    expectRows();
    removeApplicationWindow(window_.get());
}

// Each visit to the news page refreshes it with as many rows as it holds. A page loaded at the foot
// while that refresh is on its way (held here) stays below the refreshed rows when it lands.
TEST_F(MarketTabTouchTest, APageLoadedAtTheFootStaysWhenAnEarlierRefreshLandsAfterIt) {
    open();
    selectPage(0);
    auto news = newsPage();
    auto& model = *news->newsViewModel();
    ASSERT_TRUE(waitFor([&] { return model.items().size() == 15 && !model.isLoading(); }));
    finger->settle();
    const auto asked = server().journal().entriesFor(kServiceNews).size();
    server().faults().set(kServiceNews, server::Fault{.delay = std::chrono::seconds(4)});
    selectPage(2);
    selectPage(0);
    ASSERT_TRUE(waitFor([&] { return server().journal().entriesFor(kServiceNews).size() == asked + 1; }));
    server().faults().clearAll();

    std::vector<NewsModelList> lists;
    auto changes = observeChanges(model.itemsProperty()).subscribe([&](const NewsModelList& list) { lists.push_back(list); });
    ASSERT_NO_FATAL_FAILURE(tapLoadMore(*news));
    ASSERT_TRUE(waitFor([&] { return lists.size() == 2; })) << "the page and the refresh";
    finger->settle();
    changes->dispose();
    // Whichever came first, the list ends with the page's rows, each once.
    const NewsModelList page = lists.front().size() > lists.back().size() ? lists.front() : lists.back();
    const NewsModelList shown = model.items();
    EXPECT_GE(shown.size(), 29u);
    std::set<std::string> addresses;
    for (const auto& row : shown) EXPECT_TRUE(addresses.insert(row->contentUrl()).second) << "twice: " << row->contentUrl();
    for (const auto& row : page) EXPECT_TRUE(addresses.count(row->contentUrl())) << "lost: " << row->contentUrl();
}

// A visit's refresh of the news list and a page loaded at its foot cross, both held by the server,
// while the feed has moved on (new items at its top). Whichever lands first, the page joins after
// the row it was asked after: the rows are the feed's newest, in order, without a hole. A refused
// page leaves the refresh's rows and the foot loads on after them; a refused refresh leaves the
// page's rows; a page still out leaves the refresh's rows, and joins them when it lands at last.
TEST_F(MarketTabTouchTest, ARefreshAndAPageThatCrossShowTheFeedWithoutAHole) {
    enum class End { Lands, Refused, Left };
    struct Case {
        const char* name;
        bool refreshFirst;  // lands or fails first
        End refresh, page;
    } cases[] = {
        {"the refresh lands, then the page", true, End::Lands, End::Lands},
        {"the page lands, then the refresh", false, End::Lands, End::Lands},
        {"the refresh lands, the page is refused", true, End::Lands, End::Refused},
        {"the page lands, the refresh is refused", false, End::Refused, End::Lands},
        {"the refresh lands, the page is left out", true, End::Lands, End::Left},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().clock().freeze(*server::parseShanghaiTime("2026-03-02T14:00:00"));  // a trading afternoon
        open();
        addApplicationWindow(window_);  // where the failures' toasts show
        selectPage(0);
        auto news = newsPage();
        auto& model = *news->newsViewModel();
        ASSERT_TRUE(waitFor([&] { return model.items().size() == 15 && !model.isLoading(); }));
        finger->settle();
        // The feed moves on: a few items newer than the list's first.
        auto feed = [&] { return server().news().latestItems(server().clock().now()); };
        const auto newest = model.items().front()->sortId();
        std::size_t added = 0;
        for (int i = 0; i < 500 && added < 3; ++i) {
            server().clock().step(std::chrono::minutes(10));
            const auto items = feed();
            added = static_cast<std::size_t>(std::count_if(items.begin(), items.end(), [&](const auto& item) { return item.sortId > newest; }));
        }
        ASSERT_GE(added, 1u);
        ASSERT_LT(added, 15u);
        const auto items = feed();
        // The feed's rows from `first`, `count` of them, as the list should show them.
        auto feedRows = [&](std::size_t first, std::size_t count) {
            std::vector<std::int64_t> ids;
            for (std::size_t i = first; i < first + count && i < items.size(); ++i) ids.push_back(items[i].sortId);
            return ids;
        };
        auto expectRows = [&](const std::vector<std::int64_t>& wanted, const std::string& when) {
            std::vector<std::int64_t> shown;
            for (const auto& row : model.items()) shown.push_back(row->sortId());
            EXPECT_EQ(shown, wanted) << when;
            auto& table = *news->tableView();
            window_->layoutIfNeeded();
            EXPECT_EQ(table.numberOfRows(0), static_cast<int>(wanted.size())) << when;
            for (int row = 0; row < table.numberOfRows(0) && row < static_cast<int>(wanted.size()); ++row) {
                auto cell = std::dynamic_pointer_cast<MarketNewsTableViewCell>(table.cellForRow({0, row}));
                if (!cell) continue;
                const auto item = std::find_if(items.begin(), items.end(), [&](const auto& i) { return i.sortId == wanted[static_cast<std::size_t>(row)]; });
                ASSERT_NE(item, items.end());
                EXPECT_EQ(cell->newsTitleLabel->text(), item->title) << when << ", row " << row;
            }
        };

        // The visit's refresh, then the page at the foot, both held.
        server().faults().set(kServiceNews, server::Fault{.hold = true, .refuse = c.refresh == End::Refused});
        selectPage(2);
        selectPage(0);
        ASSERT_TRUE(heldAnswers(kServiceNews, 1));
        server().faults().setKeepingHeld(kServiceNews, server::Fault{.hold = true, .refuse = c.page == End::Refused});
        ASSERT_NO_FATAL_FAILURE(tapLoadMore(*news));
        ASSERT_TRUE(heldAnswers(kServiceNews, 2));
        ASSERT_TRUE(model.loadMoreMarketNewsCommand().isExecuting());

        int changes = 0;
        auto counting = observeChanges(model.itemsProperty()).subscribe([&](const NewsModelList&) { ++changes; });
        auto landRefresh = [&] {
            const int before = changes;
            ASSERT_TRUE(server().faults().releaseHeld(kServiceNews, 0));
            if (c.refresh == End::Lands) {
                ASSERT_TRUE(waitFor([&] { return changes > before; }));
            } else {
                ASSERT_TRUE(waitFor([&] { return test::toastText(*window_).has_value(); }));
            }
        };
        auto landPage = [&](std::size_t position) {
            ASSERT_TRUE(server().faults().releaseHeld(kServiceNews, position));
            ASSERT_TRUE(waitFor([&] { return !model.loadMoreMarketNewsCommand().isExecuting(); }));
        };
        if (c.refreshFirst) {
            ASSERT_NO_FATAL_FAILURE(landRefresh());
            if (c.page != End::Left) {
                ASSERT_NO_FATAL_FAILURE(landPage(0));
            }
        } else {
            ASSERT_NO_FATAL_FAILURE(landPage(1));
            ASSERT_NO_FATAL_FAILURE(landRefresh());
        }
        finger->settle();
        if (c.refresh == End::Refused) {
            expectRows(feedRows(added, 29), "the old rows and the page");
        } else if (c.page == End::Lands) {
            expectRows(feedRows(0, added + 29), "both in");
        } else {
            expectRows(feedRows(0, 15), "the refresh's rows");
            EXPECT_EQ(model.loadMoreMarketNewsCommand().isExecuting(), c.page == End::Left);
            // The page at last, or the foot tapped again.
            server().faults().clearAll();
            if (c.page == End::Refused) {
                settle(std::chrono::seconds(3));  // the toast goes
                ASSERT_NO_FATAL_FAILURE(tapLoadMore(*news));
            }
            ASSERT_TRUE(waitFor([&] { return !model.loadMoreMarketNewsCommand().isExecuting() && model.items().size() > 15; }));
            finger->settle();
            expectRows(feedRows(0, c.page == End::Left ? added + 29 : 29), "after the page");
        }
        counting->dispose();
        server().faults().clearAll();
        closeTheWindow();
    }
}

// The live commentary's reload (a visit to its page) and a page loaded at its foot cross, both held.
// Whichever lands first, the page joins after the row it was asked after, and the reload leaves the
// page's rows below its own: the list is the newest commentary, in order, without a hole. A page
// refused after the reload landed leaves the reload's rows, and the foot loads on after them.
TEST_F(MarketTabTouchTest, TheCommentarysReloadAndAPageThatCrossLeaveNoHole) {
    struct Case {
        const char* name;
        bool reloadFirst;
        bool pageRefused;
    } cases[] = {
        {"the reload lands, then the page", true, false},
        {"the page lands, then the reload", false, false},
        {"the reload lands, the page is refused", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().clock().freeze(*server::parseShanghaiTime("2026-03-02T14:00:00"));  // a trading afternoon
        open();
        selectPage(2);
        auto page = commentaryPage();
        auto& model = *page->explainViewModel();
        auto idle = [&] { return !model.loadLastestCommand().isExecuting() && !model.loadMoreCommand().isExecuting(); };
        ASSERT_TRUE(waitFor([&] { return model.items().size() == 5 && idle(); }));
        finger->settle();
        ASSERT_NO_FATAL_FAILURE(tapLoadMore(*page->tableView()));
        ASSERT_TRUE(waitFor([&] { return model.items().size() == 10 && idle(); }));
        ASSERT_GE(model.remainNum(), 5) << "a day with too little commentary";
        finger->settle();

        // The reload of the next visit, then the page at the foot, both held.
        server().faults().set(kServiceExplain, server::Fault{.hold = true});
        selectPage(0);
        selectPage(2);
        ASSERT_TRUE(heldAnswers(kServiceExplain, 1));
        server().faults().setKeepingHeld(kServiceExplain, server::Fault{.hold = true, .refuse = c.pageRefused});
        ASSERT_NO_FATAL_FAILURE(tapLoadMore(*page->tableView()));
        ASSERT_TRUE(heldAnswers(kServiceExplain, 2));
        auto land = [&](std::size_t position, Command<Unit, Unit>& command) {
            ASSERT_TRUE(server().faults().releaseHeld(kServiceExplain, position));
            ASSERT_TRUE(waitFor([&] { return !command.isExecuting(); }));
        };
        if (c.reloadFirst) {
            ASSERT_NO_FATAL_FAILURE(land(0, model.loadLastestCommand()));
            ASSERT_NO_FATAL_FAILURE(land(0, model.loadMoreCommand()));
        } else {
            ASSERT_NO_FATAL_FAILURE(land(1, model.loadMoreCommand()));
            ASSERT_NO_FATAL_FAILURE(land(0, model.loadLastestCommand()));
        }
        server().faults().clearAll();
        finger->settle();
        if (c.pageRefused) {
            EXPECT_EQ(model.items().size(), 5u);
            ASSERT_NO_FATAL_FAILURE(tapLoadMore(*page->tableView()));
            ASSERT_TRUE(waitFor([&] { return model.items().size() == 10 && idle(); }));
            finger->settle();
        }

        // The newest items as the server lists them, asked for at once.
        const std::size_t count = c.pageRefused ? 10 : 15;
        ASSERT_EQ(newestCommentary(model, count).size(), count);
        EXPECT_EQ(explainIds(model.items()), newestCommentary(model, count));
        auto& table = *page->tableView();
        window_->layoutIfNeeded();
        EXPECT_EQ(table.numberOfRows(0), static_cast<int>(count));
        closeTheWindow();
    }
}

// The hot spots' new lists and the collection's rows change in one main-queue task: a layout
// pass or a finger that comes in between never meets rows the lists no longer hold. The refresh
// tick's reply here holds no rows at all.
TEST_F(MarketTabTouchTest, HotSpotsShowTheirNewListsInTheTaskThatAppliesThem) {
    open();
    selectPage(1);
    auto& collection = *focus->collectionView();
    const auto& lists = focus->focusViewModel()->items();
    ASSERT_GT(collection.numberOfItems(1), 0);
    server().faults().set(kServiceMarketFocus, server::Fault{.missingList = true});

    // A task on the main queue at every turn, as a frame drawn between two tasks would be.
    bool apart = false, stop = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::function<void()> probe = [&] {
        for (int section = 0; section < 3; ++section)
            if (collection.numberOfItems(section) != static_cast<int>(lists[static_cast<std::size_t>(section)].size())) apart = true;
        if (!stop && lists[1].size() != 0 && std::chrono::steady_clock::now() < deadline) DispatchQueue::main()->async(probe);
    };
    MainLoop::shared().drain();
    clock_.advance(std::chrono::seconds(30));  // the refresh tick
    DispatchQueue::main()->async(probe);
    ASSERT_TRUE(waitFor([&] { return lists[1].empty(); }));
    stop = true;
    MainLoop::shared().drain();
    EXPECT_FALSE(apart) << "rows shown that the lists no longer hold";
    EXPECT_EQ(collection.numberOfItems(1), 0);
    // Read beyond the lists (a stale index path), a cell is still made.
    std::shared_ptr<CollectionViewCell> cell;
    EXPECT_NO_THROW(cell = focus->cellForItem(collection, {1, 3}));
    EXPECT_TRUE(cell);
    EXPECT_FALSE(focus->shouldHighlightItem(collection, {1, 3}));
    window_->layoutIfNeeded();
    window_->render();
}

// Each visit to the news page asks once, and a visit drops the request of the visit before: a
// reply held back past the next visit is not applied over the newer one, whichever reply the server
// lets go first.
TEST_F(MarketTabTouchTest, EachNewsVisitMakesOneRequestAndDropsTheOneBefore) {
    open();
    selectPage(0);
    auto news = newsPage();
    ASSERT_TRUE(waitFor([&] { return news->newsViewModel()->items().size() == 15 && !news->newsViewModel()->isLoading(); }));
    finger->settle();
    int applied = 0;
    auto counting = observeChanges(news->newsViewModel()->itemsProperty()).subscribe([&](const NewsModelList&) { ++applied; });
    const auto asked = server().journal().entriesFor(kServiceNews).size();

    server().faults().set(kServiceNews, server::Fault{.hold = true});
    selectPage(2);
    selectPage(0);  // held
    // The next visit drops this request: it must have reached the server before.
    ASSERT_TRUE(heldAnswers(kServiceNews, 1));
    selectPage(2);
    selectPage(0);  // held too
    ASSERT_TRUE(heldAnswers(kServiceNews, 2));
    ASSERT_EQ(server().journal().entriesFor(kServiceNews).size(), asked + 2);
    // The earlier visit's reply first: nothing changes.
    ASSERT_TRUE(server().faults().releaseHeld(kServiceNews, 0));
    MainLoop::shared().runUntil([&] { return applied >= 1; }, std::chrono::seconds(2));
    EXPECT_EQ(applied, 0) << "the reply of an earlier visit was applied";
    // Then the latest visit's.
    ASSERT_TRUE(server().faults().releaseHeld(kServiceNews, 0));
    ASSERT_TRUE(waitFor([&] { return applied >= 1; }));
    MainLoop::shared().runUntil([&] { return applied >= 2; }, std::chrono::milliseconds(500));
    finger->settle();
    counting->dispose();
    server().faults().clearAll();
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(news->newsViewModel()->items().size(), 15u);
}

// Dragged to its end on the tab bar, the news list shows its last row and its foot above the bar.
TEST_F(MarketTabTouchTest, TheNewsFootDraggedToTheEndClearsTheTabBar) {
    for (const auto& profile : test::kScreens) {
        SCOPED_TRACE(profile.name);
        ScopedDeviceProfile scoped(profile);
        open(profile);
        selectPage(0);
        auto news = newsPage();
        ASSERT_TRUE(waitFor([&] { return news->newsViewModel()->items().size() == 15; }));
        finger->settle();
        // An article opened from the first row and closed again.
        window_->layoutIfNeeded();
        finger->tap(*news->tableView()->visibleCells().front());
        finger->settle();
        auto* viewer = dynamic_cast<NewsDetailPageViewController*>(navigation_->topViewController());
        ASSERT_TRUE(viewer);
        finger->tap(*viewer->closeButton());
        finger->settle();
        ASSERT_EQ(navigation_->topViewController(), market.get());
        const Size size = window_->bounds().size;
        for (int i = 0; i < 40 && scroll().contentOffset().y < scroll().maximumContentOffset().y - 0.5; ++i) {
            finger->drag({size.width / 2, size.height * 0.7}, {size.width / 2, size.height * 0.3});
            finger->settle();
        }
        window_->layoutIfNeeded();
        Button* more = button(*news->tableView(), "点击加载更多");
        ASSERT_TRUE(more);
        EXPECT_TRUE(onScreen(*more)) << "the foot ends at " << more->convertRect(more->bounds(), nullptr).maxY()
                                     << ", the tab bar starts at " << tabBarTop();
        auto last = news->tableView()->cellForRow({0, 14});
        ASSERT_TRUE(last);
        EXPECT_TRUE(onScreen(*last));
        test::writeWindowPNG(*window_, "market-news-foot");
    }
}

// A sort tapped while the ranking still loads is carried out once that load is in: the rows end in
// the order the header's arrow shows.
TEST_F(MarketScreensTest, ASortTappedDuringALoadFollowsIt) {
    struct Case {
        const char* name;
        long moreButton;
        std::function<std::shared_ptr<Label>(const ViewControllerPtr&)> percentTitle;
        std::function<std::shared_ptr<BaseRankViewModel>(const ViewControllerPtr&)> rows;
    } cases[] = {
        {"stock ranking", 1,
         [](const ViewControllerPtr& pager) {
             auto page = std::static_pointer_cast<GoodsRankListViewController>(std::static_pointer_cast<GoodsRankPagerViewController>(pager)->tabs()[0].viewController);
             return page->sortLabels[2];
         },
         [](const ViewControllerPtr& pager) -> std::shared_ptr<BaseRankViewModel> {
             return std::static_pointer_cast<GoodsRankListViewController>(std::static_pointer_cast<GoodsRankPagerViewController>(pager)->tabs()[0].viewController)->rankViewModel();
         }},
        {"sector ranking", 0,
         [](const ViewControllerPtr& pager) {
             return std::static_pointer_cast<GroupRankListViewController>(std::static_pointer_cast<GroupRankPagerViewController>(pager)->tabs()[0].viewController)->sortLabel;
         },
         [](const ViewControllerPtr& pager) -> std::shared_ptr<BaseRankViewModel> {
             return std::static_pointer_cast<GroupRankListViewController>(std::static_pointer_cast<GroupRankPagerViewController>(pager)->tabs()[0].viewController)->rankViewModel();
         }},
    };
    auto market = showMarket(DeviceProfile::base());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The ranking's first load is held back while the user taps the change-percent title.
        server::Fault held;
        held.delay = std::chrono::milliseconds(1500);
        server().faults().set(kServiceDynaValueData, held);
        auto pager = openRanking(*market, c.moreButton);
        auto title = c.percentTitle(pager);
        auto model = c.rows(pager);
        ASSERT_TRUE(model->sortCommand().isExecuting());
        EXPECT_EQ(title->text(), "涨跌幅↓");
        tap(*title);
        EXPECT_EQ(title->text(), "涨跌幅↑");
        server().faults().clearAll();

        ASSERT_TRUE(waitFor([&] {
            return !model->sortCommand().isExecuting() && !model->isSortPending() && !model->items().empty();
        }));
        settle();
        EXPECT_EQ(title->text(), "涨跌幅↑");
        const auto bodies = requestsOf(kServiceDynaValueData);
        EXPECT_NE(bodies.back().find("sortOrder: false"), std::string::npos) << bodies.back();
        const auto rows = model->items();
        for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_LE(rows[i - 1]->ZDF(), rows[i]->ZDF()) << i;
        navigation_->pop(false);
        settle();
    }
}

// A sort tapped while a refresh of the ranking is held back never shows rows in the other order
// under the new arrow: the sector lists empty at the tap, the stock ranking keeps its rows until
// the sort's reply; then the rows follow the arrow.
TEST_F(MarketScreensTest, WhileASortWaitsForARefreshNoRowContradictsTheArrow) {
    struct Shown {
        std::shared_ptr<Label> percentTitle;
        std::shared_ptr<BaseRankViewModel> rows;
        std::shared_ptr<TableView> table;
    };
    struct Case {
        const char* name;
        bool emptiesAtTheTap;
        int headerRows;  // rows that are no stock
        std::function<Shown(const ViewControllerPtr&)> open;
        long moreButton;
    } cases[] = {
        {"stock ranking", false, 0,
         [](const ViewControllerPtr& pager) {
             auto page = std::static_pointer_cast<GoodsRankListViewController>(std::static_pointer_cast<GoodsRankPagerViewController>(pager)->tabs()[0].viewController);
             return Shown{page->sortLabels[2], page->rankViewModel(), page->tableView};
         },
         1},
        {"sector ranking", true, 0,
         [](const ViewControllerPtr& pager) {
             auto page = std::static_pointer_cast<GroupRankListViewController>(std::static_pointer_cast<GroupRankPagerViewController>(pager)->tabs()[0].viewController);
             return Shown{page->sortLabel, page->rankViewModel(), page->tableView};
         },
         0},
        {"stocks of a sector", true, 1,
         [this](const ViewControllerPtr& pager) {
             auto page = std::static_pointer_cast<GroupRankListViewController>(std::static_pointer_cast<GroupRankPagerViewController>(pager)->tabs()[0].viewController);
             if (!waitFor([&] { return !page->rankViewModel()->items().empty(); })) return Shown{};
             settle();
             auto first = std::dynamic_pointer_cast<GroupRankTableViewCell>(page->tableView->cellForRow({0, 0}));
             if (!first) return Shown{};
             tap(*first->explainButton);
             auto overlay = page->goodsOfGroupController();
             std::shared_ptr<Label> title;
             for (const auto& label : overlay->sortLabels)
                 if (label->tag() == -140) title = label;
             return Shown{title, overlay->rankViewModel(), overlay->tableView};
         },
         0},
    };
    auto market = showMarket(DeviceProfile::base());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto pager = openRanking(*market, c.moreButton);
        const Shown shown = c.open(pager);
        ASSERT_TRUE(shown.percentTitle && shown.rows && shown.table);
        auto& model = *shown.rows;
        ASSERT_TRUE(waitFor([&] { return !model.sortCommand().isExecuting() && !model.items().empty(); }));
        settle();
        ASSERT_EQ(shown.percentTitle->text(), "涨跌幅↓");
        const auto before = model.items();
        for (std::size_t i = 1; i < before.size(); ++i) ASSERT_GE(before[i - 1]->ZDF(), before[i]->ZDF()) << i;

        // The refresh tick's load is held back while the finger taps the title.
        server().faults().set(kServiceDynaValueData, server::Fault{.delay = std::chrono::milliseconds(1500)});
        settle(std::chrono::seconds(30));
        ASSERT_TRUE(model.sortCommand().isExecuting());
        tap(*shown.percentTitle);
        EXPECT_EQ(shown.percentTitle->text(), "涨跌幅↑");
        EXPECT_TRUE(model.isSortPending());
        window_->layoutIfNeeded();
        const auto held = model.items();
        if (c.emptiesAtTheTap) {
            EXPECT_TRUE(held.empty()) << held.size() << " rows under the new arrow";
            EXPECT_EQ(shown.table->numberOfRows(0), c.headerRows);
        } else {
            EXPECT_EQ(held, before);  // kept until the sort's reply
        }
        server().faults().clearAll();

        ASSERT_TRUE(waitFor([&] { return !model.sortCommand().isExecuting() && !model.isSortPending() && !model.items().empty(); }));
        settle();
        EXPECT_EQ(shown.percentTitle->text(), "涨跌幅↑");
        EXPECT_NE(requestsOf(kServiceDynaValueData).back().find("sortOrder: false"), std::string::npos) << requestsOf(kServiceDynaValueData).back();
        const auto rows = model.items();
        for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_LE(rows[i - 1]->ZDF(), rows[i]->ZDF()) << i;
        navigation_->pop(false);
        settle();
    }
}

// A sector's stocks laid over the sector page leave with the page: once a stock opened from the
// list covers it, the list asks the server for nothing more.
TEST_F(MarketScreensTest, ASectorsStocksStopRefreshingOnceThePageIsCovered) {
    auto market = showMarket(DeviceProfile::base());
    auto pager = std::dynamic_pointer_cast<GroupRankPagerViewController>(openRanking(*market, 0));
    ASSERT_TRUE(pager);
    auto page = std::static_pointer_cast<GroupRankListViewController>(pager->tabs()[0].viewController);
    ASSERT_TRUE(waitFor([&] { return !page->rankViewModel()->items().empty(); }));
    settle();
    auto first = std::dynamic_pointer_cast<GroupRankTableViewCell>(page->tableView->cellForRow({0, 0}));
    ASSERT_TRUE(first);
    const auto sector = page->rankViewModel()->items()[0]->goodsId();
    tap(*first->explainButton);
    auto overlay = page->goodsOfGroupController();
    ASSERT_TRUE(overlay);
    ASSERT_TRUE(waitFor([&] { return !overlay->rankViewModel()->items().empty(); }));
    settle();
    ASSERT_EQ(overlay->appearance(), ViewController::Appearance::Appeared);

    // The header row (the sector) draws its dashed separator along its whole foot, under the
    // sector's change percent as under its name.
    {
        auto header = std::dynamic_pointer_cast<GroupRankTableViewCell>(overlay->tableView->cellForRow({0, 0}));
        ASSERT_TRUE(header);
        ASSERT_FALSE(header->emptyLabel->isHidden());
        const Bitmap& bitmap = window_->render();
        const double scale = bitmap.scale();
        // The upper half of the 1-point line along the cell's foot, which the row below leaves.
        const int y = static_cast<int>(std::lround(header->convertPointToWindow({0, header->bounds().height()}).y * scale)) - 1;
        auto dashPixels = [&](const View& over) {
            const Rect r = over.convertRect(over.bounds(), nullptr);
            int n = 0;
            for (int x = static_cast<int>(r.x() * scale); x < static_cast<int>(r.maxX() * scale); ++x)
                n += bitmap.pixel(x, y).r < 0.95;
            return n;
        };
        const int underName = dashPixels(*header->groupNameLabel);
        EXPECT_GT(underName, 0);
        const double perPoint = underName / header->groupNameLabel->bounds().width();
        EXPECT_NEAR(dashPixels(*header->emptyLabel) / header->emptyLabel->bounds().width(), perPoint, perPoint / 4);
    }

    auto stock = overlay->tableView->cellForRow({0, 1});
    ASSERT_TRUE(stock);
    tap(*stock);
    settle(std::chrono::seconds(1));
    ASSERT_NE(navigation_->viewControllers().back(), pager);
    EXPECT_EQ(overlay->appearance(), ViewController::Appearance::Disappeared);

    const std::string ofSector = "groupType: " + std::to_string(sector) + " ";
    auto sectorRequests = [&] {
        settledCount(kServiceDynaValueData);
        std::size_t n = 0;
        for (const auto& body : requestsOf(kServiceDynaValueData)) n += body.find(ofSector) != std::string::npos;
        return n;
    };
    const auto before = sectorRequests();
    EXPECT_GE(before, 1u);
    for (int tick = 0; tick < 4; ++tick) settle(std::chrono::seconds(30));
    EXPECT_EQ(sectorRequests(), before);
}

// A ranking row pressed while a refresh lands opens the stock the finger went down on: a refresh
// that leaves that stock under the finger opens it at the lift; one that moves the rows and puts
// another stock there opens nothing.
TEST_F(MarketScreensTest, ARankingRowPressedAcrossARefreshOpensOnlyTheStockPressed) {
    server().clock().freeze(*server::parseShanghaiTime("2026-03-02T10:00:00"));
    auto market = showMarket(DeviceProfile::base());
    auto pager = std::static_pointer_cast<GoodsRankPagerViewController>(openRanking(*market, 1));
    auto page = std::static_pointer_cast<GoodsRankListViewController>(pager->tabs()[0].viewController);
    auto& model = *page->rankViewModel();
    ASSERT_TRUE(waitFor([&] { return !model.sortCommand().isExecuting() && model.items().size() > 5; }));
    settle();
    const struct {
        const char* name;
        Duration marketMoves;  // how far the server's market moves on before the refresh
        bool samePlace;
    } cases[] = {{"the same order, new figures", Duration::zero(), true}, {"another order", std::chrono::minutes(90), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().faults().set(kServiceDynaValueData, server::Fault{.hold = true});
        server().clock().step(c.marketMoves);
        settle(std::chrono::seconds(30));
        ASSERT_TRUE(heldAnswers(kServiceDynaValueData, 1)) << "no refresh";
        window_->layoutIfNeeded();
        constexpr int kRow = 3;
        const auto pressed = model.items().at(kRow)->goodsId();
        const Point onRow = page->tableView->convertPoint(page->tableView->rectForRow({0, kRow}).center(), nullptr);
        window_->sendTouch(TouchPhase::Began, 1, onRow);
        server().faults().clearAll();
        ASSERT_TRUE(waitFor([&] {
            MainLoop::shared().drain();
            return !model.sortCommand().isExecuting();
        }));
        MainLoop::shared().drain();
        window_->layoutIfNeeded();  // the refresh drawn under the finger
        ASSERT_EQ(model.items().at(kRow)->goodsId() == pressed, c.samePlace) << "the refresh did not do what the case needs";
        window_->sendTouch(TouchPhase::Ended, 1, onRow);
        settle(std::chrono::seconds(1));
        if (!c.samePlace) {
            EXPECT_EQ(navigation_->viewControllers().back(), pager) << "another stock opened";
            continue;
        }
        auto* detail = dynamic_cast<GoodsDetailPage*>(navigation_->viewControllers().back().get());
        ASSERT_TRUE(detail) << "nothing opened";
        ASSERT_FALSE(detail->viewedGoodsIds().empty());
        EXPECT_EQ(integerValue(detail->viewedGoodsIds().front()), pressed);
        navigation_->pop(false);
        settle();
        // Back on the ranking, which loads as it shows again: that load has landed before the next
        // case holds the refreshes, so the one held is the refresh.
        settledCount(kServiceDynaValueData);
        ASSERT_TRUE(waitFor([&] { return !model.sortCommand().isExecuting(); }));
    }
}

// ---- a sector list deep in its rows

// The sector ranking as the user meets it: opened from the hot spots, a class chosen by a tap on its
// tab, its list flicked by a finger.
class SectorListTest : public MarketScreensTest {
protected:
    void open(const DeviceProfile& profile) {
        auto market = showMarket(profile);
        pager = std::dynamic_pointer_cast<GroupRankPagerViewController>(openRanking(*market, 0));
        ASSERT_TRUE(pager);
        finger = std::make_unique<test::TouchDriver>(*window_);
        selectClass(1);  // "概念板块"
        ASSERT_TRUE(waitFor([&] { return !page().rankViewModel()->items().empty(); }));
        settle();
    }
    void selectClass(long index) {
        window_->layoutIfNeeded();
        finger->tap(*pager->header()->tabViews().at(index));
        finger->settle();
    }
    GroupRankListViewController& page() {
        return static_cast<GroupRankListViewController&>(*pager->tabs()[pager->selectedIndex()].viewController);
    }
    TableView& table() { return *page().tableView; }
    bool loading() { return page().rankViewModel()->loadState().running; }
    bool atTheEnd() {
        window_->layoutIfNeeded();
        return table().contentOffset().y >= table().maximumContentOffset().y - 0.5;
    }
    std::vector<IndexPath> rowsInSight() {
        window_->layoutIfNeeded();
        return table().indexPathsForVisibleRows();
    }
    void flick(bool up) {
        const Rect r = table().convertRect(table().bounds(), nullptr);
        const Point low{r.midX(), r.minY() + r.height() * 0.8}, high{r.midX(), r.minY() + r.height() * 0.2};
        finger->flick(up ? low : high, up ? high : low);
        finger->settle();
        window_->layoutIfNeeded();
    }
    // Flicks the list up until it stands at its end, whatever loads meanwhile.
    void flickUpToTheEnd() {
        for (int i = 0; i < 20 && !atTheEnd(); ++i) flick(true);
    }
    // Flicks the list up, letting each page that the last row asks for come in, until it holds at
    // least `rows` rows and stands at their end.
    bool flickToTheEnd(std::size_t rows) {
        for (int i = 0; i < 80; ++i) {
            window_->layoutIfNeeded();
            if (loading() && !waitFor([&] { return !loading(); })) return false;
            settle(std::chrono::milliseconds(100));
            window_->layoutIfNeeded();
            if (page().rankViewModel()->items().size() >= rows && atTheEnd() && !loading()) return true;
            flick(true);
        }
        return false;
    }
    // The rows show from the list's first one, at the list's top.
    void expectRowsFromTheTop(const std::string& when) {
        const auto shown = rowsInSight();
        ASSERT_FALSE(shown.empty()) << when << ": no row at offset " << table().contentOffset().y << " over "
                                    << table().contentSize().height;
        EXPECT_EQ(shown.front().row, 0) << when;
        EXPECT_EQ(table().contentOffset().y, table().minimumContentOffset().y) << when;
    }
    std::size_t pageRequests(const std::string& begin) {
        std::size_t n = 0;
        for (const auto& body : requestsOf(kServiceDynaValueData))
            n += body.find("classType: 0 ") != std::string::npos && body.find("groupType: 0 ") != std::string::npos &&
                 body.find("reqBegin: " + begin + " ") != std::string::npos;
        return n;
    }

    std::shared_ptr<GroupRankPagerViewController> pager;
    std::unique_ptr<test::TouchDriver> finger;
};

// A sector list reloaded while the user stands at the end of 100 rows or more starts again at its
// top, however the reload comes: a sort tapped, a row's detail and back, another class and back.
// While the reply is held the list shows no row from its top; a reply that lands shows its rows
// from the first; a refused one leaves the list at its top, and the next refresh fills it there.
TEST_F(SectorListTest, AListReloadedDeepInItStartsAgainAtItsTop) {
    struct Action {
        const char* name;
        std::function<void()> act;
    } actions[] = {
        {"a sort tapped", [this] { tap(*page().sortLabel); }},
        {"a row's detail and back",
         [this] {
             const auto shown = rowsInSight();
             ASSERT_FALSE(shown.empty());
             finger->tap(*table().cellForRow(shown[shown.size() / 2]));
             settle(std::chrono::seconds(1));
             ASSERT_NE(navigation_->viewControllers().back(), pager);
             window_->layoutIfNeeded();
             Button* back = navigation_->navigationBar().backControl();
             ASSERT_TRUE(back);
             finger->tap(*back);
             finger->settle();
             ASSERT_EQ(navigation_->viewControllers().back(), pager);
         }},
        {"another class and back",
         [this] {
             selectClass(0);  // "行业板块"
             selectClass(1);
         }},
    };
    struct End {
        const char* name;
        bool refused;
    } ends[] = {{"the reply lands", false}, {"the reply is refused", true}};
    for (const auto& profile : test::kScreens) {
        ScopedDeviceProfile scoped(profile);
        open(profile);
        for (const auto& action : actions) {
            for (const auto& end : ends) {
                // The classes other than base show the reply's landing; the refusal is the same on each.
                if (end.refused && profile.name != test::kScreens[0].name) continue;
                SCOPED_TRACE(profile.name + ", " + action.name + ", " + end.name);
                ASSERT_TRUE(flickToTheEnd(100)) << page().rankViewModel()->items().size() << " rows";
                ASSERT_GT(table().contentOffset().y, table().bounds().height() * 5);
                ASSERT_FALSE(rowsInSight().empty());

                // The reload's reply is held while the finger acts, until the test lets it go.
                server::Fault held;
                held.hold = true;
                held.refuse = end.refused;
                server().faults().set(kServiceDynaValueData, held);
                action.act();
                if (::testing::Test::HasFatalFailure()) return;
                auto& model = *page().rankViewModel();
                window_->layoutIfNeeded();
                EXPECT_TRUE(model.items().empty());
                EXPECT_TRUE(rowsInSight().empty());
                EXPECT_EQ(table().contentOffset().y, table().minimumContentOffset().y) << "the emptied list is not at its top";

                // Let go; a refusal goes on refusing until the reload has ended.
                server().faults().set(kServiceDynaValueData, server::Fault{.refuse = end.refused});
                ASSERT_TRUE(waitFor([&] { return !model.sortCommand().isExecuting() && !model.isSortPending(); }));
                server().faults().clearAll();
                settle();
                if (end.refused) {
                    EXPECT_TRUE(rowsInSight().empty());
                    EXPECT_EQ(table().contentOffset().y, table().minimumContentOffset().y);
                    settle(std::chrono::seconds(30));  // the refresh tick
                    ASSERT_TRUE(waitFor([&] { return !model.items().empty() && !model.sortCommand().isExecuting(); }));
                    settle();
                }
                expectRowsFromTheTop(end.name);
                // The refresh ticks keep the rows in sight.
                settle(std::chrono::seconds(30));
                ASSERT_TRUE(waitFor([&] { return !model.sortCommand().isExecuting(); }));
                settle();
                expectRowsFromTheTop("after a refresh");
            }
        }
        window_.reset();
        MainLoop::shared().drain();
    }
}

// The last row shown again and again asks for the next page once and holds one subscription for
// it: while a page is held, the rows it brings still come; a refused page is asked again at the next
// showing of the last row; at the list's end, showing the last row holds nothing more.
TEST_F(SectorListTest, TheLastRowShownAgainHoldsOneLoadOfTheNextPage) {
    open(DeviceProfile::base());
    const std::size_t held = page().heldSubscriptions();
    server().faults().set(kServiceDynaValueData, server::Fault{.delay = std::chrono::milliseconds(4000)});
    const std::size_t asked = pageRequests("51");
    flickUpToTheEnd();
    ASSERT_TRUE(loading());
    ASSERT_TRUE(waitFor([&] { return pageRequests("51") > asked; }));
    int shownAgainWhileHeld = 0;
    for (int i = 0; i < 2; ++i) {
        flick(false);
        flickUpToTheEnd();
        shownAgainWhileHeld += loading() && atTheEnd();
    }
    EXPECT_GT(shownAgainWhileHeld, 0) << "the page came before the last row showed again";
    EXPECT_LE(page().heldSubscriptions(), held + 1);
    server().faults().clearAll();
    ASSERT_TRUE(waitFor([&] { return page().rankViewModel()->items().size() == 100; })) << "the held page was dropped";
    EXPECT_EQ(pageRequests("51"), asked + 1);

    // The next page refused: shown again, the last row asks again.
    server::Fault refused;
    refused.refuse = true;
    server().faults().set(kServiceDynaValueData, refused);
    flickUpToTheEnd();
    ASSERT_TRUE(waitFor([&] { return pageRequests("101") == 1; }));
    ASSERT_TRUE(waitFor([&] { return !loading(); }));
    settle();
    EXPECT_EQ(page().rankViewModel()->items().size(), 100u);
    server().faults().clearAll();
    flick(false);
    ASSERT_TRUE(flickToTheEnd(101));
    EXPECT_EQ(pageRequests("101"), 2u);

    // Every row in: the last row shown again and again holds nothing more.
    ASSERT_TRUE(page().rankViewModel()->isFinished());
    const std::size_t atEnd = page().heldSubscriptions();
    EXPECT_LE(atEnd, held + 1);
    for (int i = 0; i < 10; ++i) {
        flick(false);
        flickUpToTheEnd();
    }
    EXPECT_EQ(page().heldSubscriptions(), atEnd);
}

// 概念板块 paged across the open: the first page sorted before 09:30, the next ones after it, at
// another minute's order. Every sector shows exactly once, in the server's order of the later
// minute, whether the rows are asked again at once or that request is refused first (the rows held
// stay, and the last row shown again asks on).
TEST_F(SectorListTest, PagesAskedAcrossTheOpenShowEverySectorOnce) {
    for (bool refusedFirst : {false, true}) {
        SCOPED_TRACE(refusedFirst ? "the rows asked again refused first" : "the rows asked again at once");
        server().clock().freeze(*server::parseShanghaiTime("2026-03-02T09:29:30"));
        open(DeviceProfile::base());
        auto& model = *page().rankViewModel();
        ASSERT_EQ(model.items().size(), 50u);
        const auto before = model.items();
        server().clock().step(std::chrono::minutes(2));  // 09:31:30
        if (refusedFirst) {
            // The page lands; the rows it has asked for again from the top are refused.
            server().faults().set(kServiceDynaValueData, server::Fault{.hold = true});
            flickUpToTheEnd();
            ASSERT_TRUE(heldAnswers(kServiceDynaValueData, 1));
            server().faults().setKeepingHeld(kServiceDynaValueData, server::Fault{.hold = true, .refuse = true});
            ASSERT_TRUE(server().faults().releaseHeld(kServiceDynaValueData, 0));
            ASSERT_TRUE(heldAnswers(kServiceDynaValueData, 1));
            server().faults().clearAll();
            ASSERT_TRUE(waitFor([&] { return !loading(); }));
            settle();
            EXPECT_EQ(model.items(), before) << "the rows held changed with a refused request";
            flick(false);
        }
        for (int i = 0; i < 10 && !model.isFinished(); ++i) ASSERT_TRUE(flickToTheEnd(model.items().size() + 1));
        ASSERT_TRUE(model.isFinished());

        std::vector<std::uint32_t> shown, whole;
        for (const auto& row : model.items()) shown.push_back(row->goodsId());
        EXPECT_EQ(std::set<std::uint32_t>(shown.begin(), shown.end()).size(), shown.size()) << "a sector shows twice";
        bool answered = false;
        auto all = model.sendPBHttpRequest(kServiceDynaValueData, model.packParameters(true, 10000).data())
                       .flattenMap([](const Bytes& bytes) { return decodeReply<DynaValueData_Reply>(bytes); })
                       .deliverOnMain()
                       .subscribe([&](const DynaValueData_Reply& reply) {
                           for (const auto& quota : reply.quotaValue()) whole.push_back(quota.goodsId());
                           answered = true;
                       });
        ASSERT_TRUE(waitFor([&] { return answered; }));
        ASSERT_GT(whole.size(), 100u);
        EXPECT_EQ(shown, whole);
        window_->layoutIfNeeded();
        EXPECT_EQ(table().numberOfRows(0), static_cast<int>(whole.size()));
        window_.reset();
        MainLoop::shared().drain();
    }
}

// A refresh tick comes while the next page of sectors is on its way (both held): the tick takes
// over, and the page, whenever it lands, shows nothing. The last row shown again once the tick has
// ended asks for the page anew, though the old page is still out (left), landed first or the tick
// was refused; the new page's rows join the list, and the old page's late answer changes nothing.
TEST_F(SectorListTest, APageATickTookOverFromLetsTheNextOneGo) {
    enum class Order { TickLandsPageLeft, PageLandsThenTick, TickRefusedPageLeft };
    struct Case {
        const char* name;
        Order order;
    } cases[] = {
        {"the tick lands, the page is left out", Order::TickLandsPageLeft},
        {"the page lands, then the tick", Order::PageLandsThenTick},
        {"the tick is refused, the page is left out", Order::TickRefusedPageLeft},
    };
    for (const auto& profile : test::kScreens) {
        ScopedDeviceProfile scoped(profile);
        for (const auto& c : cases) {
            // The other classes show the first order; the rest is the same on each.
            if (c.order != Order::TickLandsPageLeft && profile.name != test::kScreens[0].name) continue;
            SCOPED_TRACE(profile.name + ", " + c.name);
            open(profile);
            auto& model = *page().rankViewModel();
            const std::size_t asked = pageRequests("51");
            server().faults().set(kServiceDynaValueData, server::Fault{.hold = true});
            flickUpToTheEnd();
            ASSERT_TRUE(heldAnswers(kServiceDynaValueData, 1));
            ASSERT_EQ(pageRequests("51"), asked + 1);
            server().faults().setKeepingHeld(kServiceDynaValueData,
                                             server::Fault{.hold = true, .refuse = c.order == Order::TickRefusedPageLeft});
            settle(std::chrono::seconds(30));  // the refresh tick
            ASSERT_TRUE(heldAnswers(kServiceDynaValueData, 2));
            ASSERT_TRUE(model.sortCommand().isExecuting());

            if (c.order == Order::PageLandsThenTick) {
                ASSERT_TRUE(server().faults().releaseHeld(kServiceDynaValueData, 0));
                // The view model's flag goes down with the first reply of its requests out.
                ASSERT_TRUE(waitFor([&] { return !model.isLoading(); }));
                settle();
                EXPECT_EQ(model.items().size(), 50u) << "the page the tick took over from showed";
                ASSERT_TRUE(server().faults().releaseHeld(kServiceDynaValueData, 0));
            } else {
                ASSERT_TRUE(server().faults().releaseHeld(kServiceDynaValueData, 1));
            }
            ASSERT_TRUE(waitFor([&] { return !model.sortCommand().isExecuting() && !loading(); }));
            settle();
            EXPECT_EQ(model.items().size(), 50u);

            // The last row shown again asks for the next page, held in its turn.
            server().faults().setKeepingHeld(kServiceDynaValueData, server::Fault{.hold = true});
            const std::size_t stillOut = c.order == Order::PageLandsThenTick ? 0 : 1;
            flick(false);
            flickUpToTheEnd();
            ASSERT_TRUE(waitFor([&] { return pageRequests("51") == asked + 2; })) << "the last row asked nothing";
            ASSERT_TRUE(heldAnswers(kServiceDynaValueData, stillOut + 1));
            ASSERT_TRUE(server().faults().releaseHeld(kServiceDynaValueData, stillOut));
            ASSERT_TRUE(waitFor([&] { return model.items().size() == 100 && !loading(); }));
            server().faults().clearAll();  // the old page's answer at last
            settle();
            window_->layoutIfNeeded();
            std::set<std::uint32_t> ids;
            for (const auto& row : model.items()) ids.insert(row->goodsId());
            EXPECT_EQ(ids.size(), 100u) << "rows twice";
            EXPECT_EQ(table().numberOfRows(0), 100);
            EXPECT_FALSE(rowsInSight().empty());
            EXPECT_EQ(pageRequests("51"), asked + 2);
            window_.reset();
            MainLoop::shared().drain();
        }
    }
}

// ---- when the market's day moves on

class MarketDayTest : public MarketTabTouchTest {
protected:
    MarketDateTimeManager& marketClock() { return MarketDateTimeManager::sharedMarketDateTimeManager(); }
    std::size_t clockRequests() { return server().journal().entriesFor(kServiceMarketClock).size(); }
    // Waits until the app's market clock holds `date` with no request of it out.
    bool clockHolds(std::int64_t date) {
        return waitFor([&] {
            MainLoop::shared().drain();
            return marketClock().currentMarketDate() == date && marketClock().requestsInFlight() == 0;
        });
    }
    // The app's market clock forgets its day and asks the server's afresh, once no ask is out.
    void askTheMarketClockAgain() {
        ASSERT_TRUE(waitFor([&] {
            MainLoop::shared().drain();
            return marketClock().requestsInFlight() == 0;
        }));
        marketClock().setCurrentMarketDate(0);
        marketClock().requestMarketDateTime();
        ASSERT_TRUE(waitFor([&] {
            MainLoop::shared().drain();
            return marketClock().currentMarketDate() != 0 && marketClock().requestsInFlight() == 0;
        }));
    }
    // The app's market clock as it was when it asked at `moment`, where the server's clock then stays.
    void clockAskedAt(const char* moment) {
        server().clock().freeze(*server::parseShanghaiTime(moment));
        ASSERT_NO_FATAL_FAILURE(askTheMarketClockAgain());
    }
    // The server's clock running with the test clock from `moment` on (which may lie before where
    // an earlier case left it), the app's market clock asked then.
    void runClockFrom(const char* moment) {
        server().clock().unfreeze();
        server().clock().step(*server::parseShanghaiTime(moment) - server().clock().now());
        ASSERT_NO_FATAL_FAILURE(askTheMarketClockAgain());
    }
    // A member logged in, and the equipment tab chosen by a finger on the application's tab bar.
    void showEquipmentAsMember() {
        auto& users = server().users();
        if (!users.findByName("13800138000")) users.addMember("13800138000", "abc123");
        auto member = std::make_shared<UserModel>();
        member->setUserName("13800138000");
        member->setAccountType(2);
        member->setToken(users.issueToken(users.findByName("13800138000")->id));
        UserAccountManager::sharedUserAccountManager().login(member);
        ASSERT_TRUE(showMarketInTheTabBar(DeviceProfile::base()));
        finger = std::make_unique<test::TouchDriver>(*window_);
        finger->settle();
        const Rect tab = tabBar_->tabBar().tabRect(3);
        finger->tap(tabBar_->tabBar().convertPointToWindow(tab.center()));
        finger->settle();
        equipment = std::dynamic_pointer_cast<NavigationController>(tabBar_->viewControllers().at(3));
        ASSERT_TRUE(equipment);
        grid = std::dynamic_pointer_cast<EquipViewController>(equipment->viewControllers().front());
        ASSERT_TRUE(grid);
    }
    // The good news as a finger opens it from its tile; unless told, once its requests are answered.
    std::shared_ptr<EquipYRWNViewController> openGoodNews(bool answered = true) {
        auto& tiles = *grid->collectionView();
        std::shared_ptr<EquipCollectionViewCell> tile;
        EXPECT_TRUE(waitFor([&] {
            MainLoop::shared().drain();
            window_->layoutIfNeeded();
            for (int row = 0; row < tiles.numberOfItems(1) && !tile; ++row)
                if (auto cell = std::dynamic_pointer_cast<EquipCollectionViewCell>(tiles.cellForItem({1, row}));
                    cell && cell->equipNameLabel().text() == "Yarrowin")
                    tile = cell;
            return tile != nullptr;
        }));
        if (!tile) return nullptr;
        finger->tap(*tile);
        finger->settle();
        auto list = std::dynamic_pointer_cast<EquipYRWNViewController>(equipment->viewControllers().back());
        if (!list || !answered) return list;
        auto& news = *list->newsViewModel();
        EXPECT_TRUE(waitFor([&] { return !news.items().empty() && goodNewsIdle(news); }));
        finger->settle();
        return list;
    }
    static bool goodNewsIdle(EquipYRWNViewModel& news) {
        return !news.loadGoodNewsCommand().isExecuting() && !news.loadMoreGoodNewsCommand().isExecuting() &&
               !news.loadDynamicCommand().isExecuting();
    }
    // A finger on the equipment tab's back button.
    void back() {
        const std::size_t shown = equipment->viewControllers().size();
        ASSERT_TRUE(equipment->navigationBar().backButton());
        finger->tap(*equipment->navigationBar().backButton());
        finger->settle();
        ASSERT_EQ(equipment->viewControllers().size(), shown - 1);
    }
    // The ids of a day's good news as the server lists them now.
    std::set<std::int64_t> itemsOfDay(std::int64_t day) {
        std::set<std::int64_t> ids;
        if (auto read = JSONParser::parseYRWN(askDirectly(kServiceYRWN, Value{{"day", day}, {"begin", 0}, {"size", 0}})))
            for (const auto& item : read->YRWNArray) ids.insert(integerValue(item->newsID()));
        return ids;
    }
    // What the good news shows: the count of its header line, its rows, each an item of `day`.
    void expectShown(EquipYRWNViewController& list, const std::set<std::int64_t>& ids, const std::string& day) {
        EXPECT_EQ(list.titleLabel().text(), "今天共有" + std::to_string(ids.size()) + "条利好消息");
        EXPECT_EQ(list.tableView().numberOfRows(0), static_cast<int>(ids.size()));
        std::set<std::int64_t> shown;
        for (const auto& item : list.newsViewModel()->items()) {
            shown.insert(integerValue(item->newsID()));
            EXPECT_EQ(item->day(), day) << integerValue(item->newsID());
        }
        EXPECT_EQ(shown, ids);
    }
    // Every item of the good news has its change, and each row in sight shows it.
    void expectPriced(EquipYRWNViewController& list) {
        const auto& items = list.newsViewModel()->items();
        for (const auto& item : items)
            EXPECT_FALSE(item->zdf().value_or("").empty()) << "not priced: " << integerValue(item->newsID());
        auto& table = list.tableView();
        window_->layoutIfNeeded();
        for (int row = 0; row < table.numberOfRows(0) && row < static_cast<int>(items.size()); ++row) {
            auto cell = std::dynamic_pointer_cast<EquipYRWNTableViewCell>(table.cellForRow({0, row}));
            if (!cell) continue;
            char change[32];
            const std::string zdf = items[static_cast<std::size_t>(row)]->zdf().value_or("");
            std::snprintf(change, sizeof change, "%.2f%%", static_cast<double>(static_cast<float>(doubleValue(zdf)) / 100));
            EXPECT_EQ(cell->goodsZDF->text(), change) << "row " << row;
        }
    }
    // The good news' archive and cursor gone, as on a phone that never opened it.
    static void forgetGoodNews() {
        auto& store = Preferences::standard();
        if (auto saveDay = store.value("SaveDay"); saveDay && saveDay->is_string()) store.removeValue(saveDay->get<std::string>());
        for (const char* key : {"SaveDay", "MAXID", "20260227", "20260302"}) store.removeValue(key);
    }
    void closeTheTabBar() {
        UserAccountManager::sharedUserAccountManager().logout();
        server().faults().clearAll();
        window_.reset();
        tabBar_.reset();
        equipment.reset();
        grid.reset();
        MainLoop::shared().drain();
    }

    std::shared_ptr<NavigationController> equipment;
    std::shared_ptr<EquipViewController> grid;

    // The test clock advanced until the server's clock (running) reads `moment`.
    void runTo(const char* moment) {
        const auto until = *server::parseShanghaiTime(moment) - server().clock().now();
        if (until > Duration::zero()) settle(std::chrono::duration_cast<Duration>(until));
    }
    std::string serverTime() {
        const auto moment = server().clock().moment();
        return std::to_string(moment.sysDate) + " " + std::to_string(moment.sysTime);
    }
    static Value sent(const std::string& body) { return Value::parse(body); }
};

// The app started before the open with the market tab open: the tiles' first refresh after the
// open has the market clock ask at once, no stock page opened and no ten minutes waited; the
// commentary then asks for that day and shows its items (not the last of the day before), and the
// good-news screen asks for that day too.
TEST_F(MarketDayTest, TheCommentaryAndTheGoodNewsAskForTheDayTheTilesSawOpen) {
    ASSERT_NO_FATAL_FAILURE(clockAskedAt("2026-03-02T09:27:00"));
    ASSERT_EQ(marketClock().currentMarketDate(), 20260227);
    open();
    EXPECT_EQ(marketClock().currentMarketDate(), 20260227);
    const std::size_t asked = clockRequests();

    server().clock().step(std::chrono::minutes(4));  // 09:31
    settle(std::chrono::seconds(30));                // the tiles' refresh tick
    ASSERT_TRUE(clockHolds(20260302)) << "the clock still holds " << marketClock().currentMarketDate();
    EXPECT_EQ(clockRequests(), asked + 1);

    selectPage(2);  // "实盘解说"
    auto& commentary = *commentaryPage()->explainViewModel();
    ASSERT_TRUE(waitFor([&] { return !commentary.items().empty() && !commentary.loadLastestCommand().isExecuting(); }));
    EXPECT_EQ(sent(requestsOf(kServiceExplain).back())["tradeday"], 20260302);
    for (const auto& item : commentary.items()) EXPECT_LE(item->time(), 93100) << item->time() << ": not of this morning";

    auto goodNews = std::dynamic_pointer_cast<EquipYRWNViewController>(InterfaceFiles::instantiate("EquipMain", "EquipYRWNViewController"));
    ASSERT_TRUE(goodNews);
    navigation_->push(goodNews, false);
    ASSERT_TRUE(waitFor([&] { return !goodNews->newsViewModel()->items().empty(); }));
    EXPECT_EQ(sent(requestsOf(kServiceYRWN).back())["day"], 20260302);
    for (const auto& item : goodNews->newsViewModel()->items()) EXPECT_EQ(item->day(), "20260302");
}

// A market clock whose start failed (its ask refused) asks again at the market tab's first reply,
// rather than ten minutes on.
TEST_F(MarketDayTest, AClockWhoseStartFailedAsksAtTheTabsFirstReply) {
    server().clock().freeze(*server::parseShanghaiTime("2026-03-02T09:27:00"));
    ASSERT_TRUE(waitFor([&] {
        MainLoop::shared().drain();
        return marketClock().requestsInFlight() == 0;
    }));
    server().faults().set(kServiceMarketClock, server::Fault{.refuse = true});
    marketClock().setCurrentMarketDate(0);
    marketClock().requestMarketDateTime();
    ASSERT_TRUE(clockHolds(0));
    server().faults().clearAll();
    const std::size_t asked = clockRequests();
    open();
    ASSERT_TRUE(clockHolds(20260227));
    EXPECT_GT(clockRequests(), asked);
}

// The commentary visited again an hour on while a page at its foot is out: the page lands first with
// the last of the older items, then the reload, whose items are all later than any shown. The items
// older than the reload's are still reached from its foot, not refused as "没有更多数据".
TEST_F(MarketDayTest, AReloadThatKeptNoneOfAPagesRowsLeavesTheOlderItemsReachable) {
    server().clock().freeze(*server::parseShanghaiTime("2026-03-02T10:00:00"));
    marketClock().setCurrentMarketDate(20260302);
    open();
    addApplicationWindow(window_);  // where the toasts show
    selectPage(2);
    auto page = commentaryPage();
    auto& model = *page->explainViewModel();
    auto idle = [&] { return !model.loadLastestCommand().isExecuting() && !model.loadMoreCommand().isExecuting(); };
    ASSERT_TRUE(waitFor([&] { return model.items().size() == 5 && idle(); }));
    std::set<std::int32_t> before;
    for (const auto& item : model.items()) before.insert(item->explainId());
    finger->settle();

    server().clock().step(std::chrono::hours(1));
    server().faults().set(kServiceExplain, server::Fault{.hold = true});
    selectPage(0);
    selectPage(2);
    ASSERT_TRUE(heldAnswers(kServiceExplain, 1));
    ASSERT_NO_FATAL_FAILURE(tapLoadMore(*page->tableView()));
    ASSERT_TRUE(heldAnswers(kServiceExplain, 2));
    ASSERT_TRUE(server().faults().releaseHeld(kServiceExplain, 1));
    ASSERT_TRUE(waitFor([&] { return !model.loadMoreCommand().isExecuting(); }));
    ASSERT_EQ(model.remainNum(), 0) << "the page at the foot was not the last of the older items";
    ASSERT_TRUE(server().faults().releaseHeld(kServiceExplain, 0));
    ASSERT_TRUE(waitFor(idle));
    server().faults().clearAll();
    finger->settle();
    ASSERT_EQ(model.items().size(), 5u);
    for (const auto& item : model.items()) ASSERT_FALSE(before.count(item->explainId())) << "the reload kept a row shown before";

    const auto last = model.items().back();
    const std::size_t asked = requestsOf(kServiceExplain).size();
    ASSERT_NO_FATAL_FAILURE(tapLoadMore(*page->tableView()));
    ASSERT_TRUE(waitFor([&] { return model.items().size() == 10 && idle(); })) << test::toastText(*window_).value_or("");
    EXPECT_EQ(requestsOf(kServiceExplain).size(), asked + 1);
    EXPECT_EQ(sent(requestsOf(kServiceExplain).back())["begin"], last->explainId());
    EXPECT_EQ(model.items()[4], last);
}

// The good news a member kept before the open (the app's market clock last asked then) and opened
// again from the equipment tab after it: the server answers the day before's newer items with the
// new day's, which show alone under the day's count; later that day the list opened again is the
// day's alone, as is the archive it comes from.
TEST_F(MarketDayTest, GoodNewsKeptBeforeTheOpenShowOnlyTheNewDaysAfterIt) {
    ASSERT_NO_FATAL_FAILURE(clockAskedAt("2026-03-02T09:26:00"));
    ASSERT_EQ(marketClock().currentMarketDate(), 20260227);
    ASSERT_NO_FATAL_FAILURE(showEquipmentAsMember());

    auto before = openGoodNews();
    ASSERT_TRUE(before);
    expectShown(*before, itemsOfDay(20260227), "20260227");
    ASSERT_NO_FATAL_FAILURE(back());

    // After the open, the market clock still naming the day before.
    server().clock().freeze(*server::parseShanghaiTime("2026-03-02T09:35:00"));
    ASSERT_EQ(marketClock().currentMarketDate(), 20260227);
    auto after = openGoodNews();
    ASSERT_TRUE(after);
    EXPECT_EQ(Value::parse(requestsOf(kServiceYRWN).back())["day"], 20260227);
    const auto morning = itemsOfDay(20260302);
    ASSERT_FALSE(morning.empty());
    expectShown(*after, morning, "20260302");
    ASSERT_NO_FATAL_FAILURE(back());

    // In the afternoon, the clock having learnt the day from the list's reply.
    server().clock().freeze(*server::parseShanghaiTime("2026-03-02T14:00:00"));
    ASSERT_TRUE(clockHolds(20260302));
    auto afternoon = openGoodNews();
    ASSERT_TRUE(afternoon);
    const auto day = itemsOfDay(20260302);
    ASSERT_GT(day.size(), morning.size());
    expectShown(*afternoon, day, "20260302");
    UserAccountManager::sharedUserAccountManager().logout();
}

// 实盘解说 chosen at 09:29:40 shows the day before's last items, and stays open across the open with
// the clock running. Once the market clock names the new day (its own ask at the open; with that ask
// refused, the tiles' next refresh or a pull of the tab), the page shows the new day's latest, as if
// chosen then. A reload still out at that moment lands first and the new day's follows it.
TEST_F(MarketDayTest, ACommentaryHeldAcrossTheOpenMovesToTheNewDay) {
    enum class Via { Open, Tick, Pull, ReloadOut };
    struct Case {
        const char* name;
        Via via;
    } cases[] = {
        {"the clock's own ask at the open", Via::Open},
        {"the tiles' next refresh, the clock's ask at the open refused", Via::Tick},
        {"a pull before it, the clock's ask at the open refused", Via::Pull},
        {"the page's reload still out", Via::ReloadOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(runClockFrom("2026-03-02T09:29:40"));
        ASSERT_EQ(marketClock().currentMarketDate(), 20260227);
        open();
        addApplicationWindow(window_);  // where the toasts show
        auto page = commentaryPage();
        auto& table = *page->tableView();
        if (c.via == Via::ReloadOut) server().faults().set(kServiceExplain, server::Fault{.hold = true});
        selectPage(2);
        auto& model = *page->explainViewModel();
        auto idle = [&] { return !model.loadLastestCommand().isExecuting() && !model.loadMoreCommand().isExecuting(); };
        if (c.via != Via::ReloadOut) {
            ASSERT_TRUE(waitFor([&] { return model.items().size() == 5 && idle(); }));
            finger->settle();
            ASSERT_GT(model.items().front()->time(), 143000) << "not the day before's last items";
        } else {
            ASSERT_TRUE(heldAnswers(kServiceExplain, 1));
        }
        // The rows the page shows, the latest of the day the clock names, each timed that morning.
        auto expectTheNewDays = [&] {
            ASSERT_EQ(marketClock().currentMarketDate(), 20260302);
            EXPECT_EQ(sent(requestsOf(kServiceExplain).back())["tradeday"], 20260302);
            const auto newest = newestCommentary(model, 5);
            ASSERT_FALSE(newest.empty());
            EXPECT_EQ(explainIds(model.items()), newest);
            window_->layoutIfNeeded();
            EXPECT_EQ(table.numberOfRows(0), static_cast<int>(newest.size()));
            for (int row = 0; row < table.numberOfRows(0); ++row) {
                auto cell = std::dynamic_pointer_cast<ExplainTableViewCell>(table.cellForRow({0, row}));
                if (!cell) continue;
                EXPECT_LE(cell->timeLabel->text(), std::string("09:31")) << "row " << row;
            }
        };
        const std::size_t asked = requestsOf(kServiceExplain).size();
        const bool clockRefused = c.via == Via::Tick || c.via == Via::Pull;
        if (clockRefused) server().faults().set(kServiceMarketClock, server::Fault{.refuse = true});

        settle(std::chrono::seconds(25));  // 09:30:05, before the tiles' next refresh
        if (clockRefused) {
            ASSERT_TRUE(clockHolds(20260227)) << "the clock's ask at the open was let through";
            server().faults().clear(kServiceMarketClock);
        } else {
            ASSERT_TRUE(clockHolds(20260302)) << "the clock did not ask at the open, at " << serverTime();
        }
        if (c.via == Via::Pull) {
            const Point tile = centreOf(*market->indexCellViews[0]);
            finger->drag(tile, {tile.x, tile.y + 200});
        } else if (c.via == Via::Tick) {
            settle(std::chrono::seconds(5));  // the tiles' refresh at 09:30:10
        }
        ASSERT_TRUE(clockHolds(20260302)) << serverTime();
        if (c.via == Via::ReloadOut) {
            // The reload asked for the day before is let go now; the new day's follows it.
            EXPECT_EQ(requestsOf(kServiceExplain).size(), asked);
            server().faults().clearAll();
        }
        ASSERT_TRUE(waitFor([&] { return idle() && !model.items().empty() && model.items().front()->time() < 93200; }))
            << "the page kept the day before's rows at " << serverTime();
        finger->settle();
        expectTheNewDays();

        server().faults().clearAll();
        closeTheWindow();
    }
}

// 实盘解说 shown across the open while every 13300 is lost from 09:29:30 to 09:31 (refused, or
// closed without an answer): the page keeps the day before's rows, and its reload is asked again at
// each of the market clock's ticks, a minute apart, once a tick, never at once. The first tick after
// the fault clears shows the new day's latest: within a minute of it, no page chosen again.
TEST_F(MarketDayTest, ACommentaryWhoseReloadAtTheOpenFailsShowsTheNewDayWithinAMinuteOfTheFaultClearing) {
    for (bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "closed without an answer" : "refused");
        ASSERT_NO_FATAL_FAILURE(runClockFrom("2026-03-02T09:29:20"));
        open();
        addApplicationWindow(window_);  // where the toasts show
        selectPage(2);
        auto& model = *commentaryPage()->explainViewModel();
        auto idle = [&] { return !model.loadLastestCommand().isExecuting() && !model.loadMoreCommand().isExecuting(); };
        ASSERT_TRUE(waitFor([&] { return model.items().size() == 5 && idle(); }));
        finger->settle();
        const auto dayBefore = explainIds(model.items());
        ASSERT_GT(model.items().front()->time(), 143000) << "not the day before's last items";
        // The page's reloads from here on (a lost one may reach the server twice: the transport
        // sends a read again on a kept connection that closes).
        std::size_t reloads = 0;
        ScopedDisposable counting;
        counting += model.loadLastestCommand().executing().filter([](bool running) { return running; }).subscribe([&](bool) { ++reloads; });
        reloads = 0;

        runTo("2026-03-02T09:29:30");
        server().faults().set(kServiceExplain, lost ? server::Fault{.closeWithoutAnswer = true} : server::Fault{.refuse = true});
        // At each moment, the reloads asked so far and the rows. Each moment is reached with the
        // app quiet: what it asks there is answered before the test clock moves on.
        auto expectAt = [&](const char* moment, std::size_t asked, bool newDay) {
            SCOPED_TRACE(moment);
            runTo(moment);
            ASSERT_TRUE(waitFor([&] {
                MainLoop::shared().drain();
                return reloads >= asked && idle() && marketClock().requestsInFlight() == 0;
            }));
            finger->settle();
            EXPECT_EQ(reloads, asked);
            EXPECT_EQ(sent(requestsOf(kServiceExplain).back())["tradeday"], asked > 0 ? 20260302 : 20260227);
            if (newDay) {
                EXPECT_EQ(explainIds(model.items()), newestCommentary(model, 5));
                EXPECT_LT(model.items().front()->time(), 93300);
            } else {
                EXPECT_EQ(explainIds(model.items()), dayBefore) << "the rows changed";
            }
        };
        expectAt("2026-03-02T09:29:59", 0, false);
        expectAt("2026-03-02T09:30:00", 1, false);  // the clock's ask at the open, the page's reload lost
        ASSERT_EQ(marketClock().currentMarketDate(), 20260302);
        expectAt("2026-03-02T09:30:59", 1, false);
        expectAt("2026-03-02T09:31:00", 2, false);  // the clock's next tick
        runTo("2026-03-02T09:31:01");
        server().faults().clear(kServiceExplain);
        expectAt("2026-03-02T09:31:59", 2, false);
        expectAt("2026-03-02T09:32:00", 3, true);  // the tick after the fault cleared
        expectAt("2026-03-02T09:34:00", 3, true);

        counting.disposeAll();
        server().faults().clearAll();
        closeTheWindow();
    }
}

// A launch whose market clock has no answer (every ask of it refused): 实盘解说 asks with "tradeday"
// 0 and shows the last items the server has. Once the clock learns the day (its asks let through,
// and told by the tiles' next refresh), the page moves on to the clock's day within a minute; learnt
// before the open, the page moves on again at the open.
TEST_F(MarketDayTest, ACommentaryAskedBeforeTheClockKnewTheDayMovesOnOnceItDoes) {
    struct Case {
        const char* name;
        const char* learnt;  // when the clock's asks are let through
        std::int64_t day;    // the day the clock then learns
    } cases[] = {
        {"after the open", "2026-03-02T09:31:00", 20260302},
        {"before the open", "2026-03-02T09:29:20", 20260227},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().clock().unfreeze();
        server().clock().step(*server::parseShanghaiTime("2026-03-02T09:29:00") - server().clock().now());
        server().faults().set(kServiceMarketClock, server::Fault{.refuse = true});
        marketClock().setCurrentMarketDate(0);
        marketClock().requestMarketDateTime();
        ASSERT_TRUE(clockHolds(0));
        open();
        selectPage(2);
        auto& model = *commentaryPage()->explainViewModel();
        auto idle = [&] { return !model.loadLastestCommand().isExecuting() && !model.loadMoreCommand().isExecuting(); };
        ASSERT_TRUE(waitFor([&] { return model.items().size() == 5 && idle(); }));
        EXPECT_EQ(sent(requestsOf(kServiceExplain).back())["tradeday"], 0);
        ASSERT_GT(model.items().front()->time(), 143000) << "not the last items of the day before";

        runTo(c.learnt);
        ASSERT_EQ(marketClock().currentMarketDate(), 0);
        server().faults().clear(kServiceMarketClock);
        settle(std::chrono::seconds(30));  // the tiles' next refresh
        ASSERT_TRUE(clockHolds(c.day)) << "the clock did not learn the day at the tiles' refresh, at " << serverTime();
        ASSERT_TRUE(waitFor([&] { return idle() && sent(requestsOf(kServiceExplain).back())["tradeday"] == c.day; }))
            << "the page did not ask for the clock's day";
        finger->settle();
        EXPECT_EQ(explainIds(model.items()), newestCommentary(model, 5));
        if (c.day == 20260227) {
            runTo("2026-03-02T09:30:05");
            ASSERT_TRUE(clockHolds(20260302));
            ASSERT_TRUE(waitFor([&] { return idle() && sent(requestsOf(kServiceExplain).back())["tradeday"] == 20260302; }));
            finger->settle();
            EXPECT_EQ(explainIds(model.items()), newestCommentary(model, 5));
        }
        EXPECT_LT(model.items().front()->time(), 93300) << "the page kept the day before's rows";

        server().faults().clearAll();
        closeTheWindow();
    }
}

// 实盘解说 chosen at 10:20 while the market clock still names the day before (its asks refused since
// before the open): the server answers that day's ask with the new day's items, and the member pages
// back through them to the first of the morning. When the clock learns the day at last (its asks let
// through, at the tiles' next refresh), the page already shows that day: it keeps every row, through
// the clock's next tick too, and asks for nothing.
TEST_F(MarketDayTest, ACommentaryPagedBackKeepsItsRowsWhenTheClockLearnsTheDayItShows) {
    ASSERT_NO_FATAL_FAILURE(clockAskedAt("2026-03-02T09:27:00"));
    ASSERT_EQ(marketClock().currentMarketDate(), 20260227);
    server().faults().set(kServiceMarketClock, server::Fault{.refuse = true});
    server().clock().freeze(*server::parseShanghaiTime("2026-03-02T10:20:00"));
    open();
    addApplicationWindow(window_);  // where the toasts show
    selectPage(2);  // "实盘解说"
    auto page = commentaryPage();
    auto& model = *page->explainViewModel();
    auto& table = *page->tableView();
    auto idle = [&] { return !model.loadLastestCommand().isExecuting() && !model.loadMoreCommand().isExecuting(); };
    ASSERT_TRUE(waitFor([&] { return model.items().size() == 5 && idle(); }));
    finger->settle();
    EXPECT_EQ(sent(requestsOf(kServiceExplain).back())["tradeday"], 20260227);
    ASSERT_LE(model.items().front()->time(), 102000) << "not the new day's items";
    for (int page = 0; page < 10 && model.remainNum() > 0; ++page) {
        const std::size_t before = model.items().size();
        ASSERT_NO_FATAL_FAILURE(tapLoadMore(table));
        ASSERT_TRUE(waitFor([&] { return model.items().size() > before && idle(); }));
        finger->settle();
    }
    const auto paged = explainIds(model.items());
    ASSERT_GT(paged.size(), 10u);
    ASSERT_LT(model.items().back()->time(), 92100) << "not paged back to the morning's first";
    ASSERT_EQ(marketClock().currentMarketDate(), 20260227);
    const std::size_t asked = requestsOf(kServiceExplain).size();

    server().faults().clear(kServiceMarketClock);
    settle(std::chrono::seconds(30));  // the tiles' next refresh
    ASSERT_TRUE(clockHolds(20260302)) << "the clock did not learn the day at the tiles' refresh";
    settle(std::chrono::seconds(60));  // and the clock's next tick
    ASSERT_TRUE(waitFor(idle));
    finger->settle();
    EXPECT_EQ(explainIds(model.items()), paged) << "the rows paged back to were dropped";
    EXPECT_EQ(requestsOf(kServiceExplain).size(), asked);
    window_->layoutIfNeeded();
    EXPECT_EQ(table.numberOfRows(0), static_cast<int>(paged.size()));
    closeTheWindow();
}

// The good news opened and left, then opened again later with the clock running: the archive shows
// at once, and the newer items and the changes of the archived rows are asked together. The
// newer items land first (the changes are held), while the change refresh still runs; when that
// refresh ends (answered, refused, or its reply lost), one more prices the list as it is then:
// every row shows its change, none a grey "0.00%" that no refresh ever asked for. At 09:35 the
// archive is the day before's (the market clock still names it: its asks since the open refused)
// and the newer items are the new day's whole list.
TEST_F(MarketDayTest, GoodNewsOpenedAgainPriceEveryRowTheyShow) {
    enum class End { Lands, Refused, Lost };
    struct Case {
        const char* name;
        const char* first;  // the first opening, where the market clock asked
        Duration later;     // the second, that much later
        End refresh;        // how the archived rows' change refresh ends
    } cases[] = {
        {"10:00 then 14:00", "2026-03-02T10:00:00", std::chrono::hours(4), End::Lands},
        {"10:00 then 14:00, the first refresh refused", "2026-03-02T10:00:00", std::chrono::hours(4), End::Refused},
        {"10:00 then 14:00, the first refresh's reply lost", "2026-03-02T10:00:00", std::chrono::hours(4), End::Lost},
        {"09:26 then 09:35", "2026-03-02T09:26:00", std::chrono::minutes(9), End::Lands},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        forgetGoodNews();
        ASSERT_NO_FATAL_FAILURE(runClockFrom(c.first));
        ASSERT_NO_FATAL_FAILURE(showEquipmentAsMember());
        auto first = openGoodNews();
        ASSERT_TRUE(first);
        const auto held = first->newsViewModel()->items();
        expectPriced(*first);
        ASSERT_NO_FATAL_FAILURE(back());

        const bool acrossTheOpen = c.later < std::chrono::hours(1);
        if (acrossTheOpen) server().faults().set(kServiceMarketClock, server::Fault{.refuse = true});
        settle(c.later);
        if (acrossTheOpen) {
            ASSERT_TRUE(clockHolds(20260227));
        }
        server().faults().set(kServiceDynaValueData, server::Fault{.hold = true,
                                                                   .refuse = c.refresh == End::Refused,
                                                                   .closeWithoutAnswer = c.refresh == End::Lost});
        auto again = openGoodNews(false);
        ASSERT_TRUE(again);
        auto& news = *again->newsViewModel();
        ASSERT_TRUE(heldAnswers(kServiceDynaValueData, 1));
        ASSERT_TRUE(waitFor([&] { return !news.loadMoreGoodNewsCommand().isExecuting(); }));
        ASSERT_NE(news.items(), held) << "no newer item came";
        server().faults().clearAll();
        // Idle twice over: a refresh that ends may be followed by one more.
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(waitFor([&] { return goodNewsIdle(news); }));
            finger->settle();
        }
        expectShown(*again, itemsOfDay(20260302), "20260302");
        expectPriced(*again);
        closeTheTabBar();
    }
}

// The good news opened at 09:26 shows the day before's list and stays on screen across the open,
// with the clock running and no other screen shown meanwhile, or under an item's page opened from
// it. The market clock asks for the date at the open: by 09:31 the list shows the new day's, every
// row priced, on screen or once back from the item's page. The new day's list refused at the open
// is asked again at the clock's next tick.
TEST_F(MarketDayTest, GoodNewsHeldAcrossTheOpenMoveOnToTheNewDay) {
    enum class Held { OnScreen, UnderAPage, RefusedAtTheOpen };
    struct Case {
        const char* name;
        Held held;
    } cases[] = {
        {"on screen", Held::OnScreen},
        {"under an item's page", Held::UnderAPage},
        {"on screen, the new day's list refused at the open", Held::RefusedAtTheOpen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        forgetGoodNews();
        ASSERT_NO_FATAL_FAILURE(runClockFrom("2026-03-02T09:26:00"));
        ASSERT_EQ(marketClock().currentMarketDate(), 20260227);
        ASSERT_NO_FATAL_FAILURE(showEquipmentAsMember());
        auto list = openGoodNews();
        ASSERT_TRUE(list);
        expectShown(*list, itemsOfDay(20260227), "20260227");
        if (c.held == Held::UnderAPage) {
            finger->tap(*list->tableView().cellForRow({0, 0}));
            finger->settle();
            ASSERT_EQ(equipment->viewControllers().size(), 3u) << "no item's page";
        }
        auto& news = *list->newsViewModel();
        const std::size_t asked = requestsOf(kServiceYRWN).size();
        if (c.held == Held::RefusedAtTheOpen) server().faults().set(kServiceYRWN, server::Fault{.refuse = true});

        runTo("2026-03-02T09:30:00");
        ASSERT_TRUE(clockHolds(20260302)) << "the clock did not ask at the open, at " << serverTime();
        if (c.held == Held::RefusedAtTheOpen) {
            ASSERT_TRUE(waitFor([&] { return requestsOf(kServiceYRWN).size() == asked + 1 && goodNewsIdle(news); }));
            finger->settle();
            EXPECT_EQ(news.items().front()->day(), "20260227") << "a refused list changed the rows";
            server().faults().clear(kServiceYRWN);
        }
        runTo("2026-03-02T09:31:00");
        if (c.held == Held::UnderAPage) {
            ASSERT_TRUE(waitFor([&] { return goodNewsIdle(news); }));
            finger->settle();
            EXPECT_EQ(news.items().front()->day(), "20260227") << "moved on while not shown";
            ASSERT_NO_FATAL_FAILURE(back());
        }
        ASSERT_TRUE(waitFor([&] { return goodNewsIdle(news) && news.items().front()->day() == "20260302"; }))
            << "the list kept the day before's items at " << serverTime();
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(waitFor([&] { return goodNewsIdle(news); }));
            finger->settle();
        }
        EXPECT_EQ(sent(requestsOf(kServiceYRWN).back())["day"], 20260302);
        if (c.held == Held::RefusedAtTheOpen) {
            EXPECT_EQ(requestsOf(kServiceYRWN).size(), asked + 2) << "not once a tick";
        }
        expectShown(*list, itemsOfDay(20260302), "20260302");
        expectPriced(*list);
        closeTheTabBar();
    }
}

// The commentary's foot tapped early in the day, when the day has fewer items than a page (09:31),
// and later, when it has more (09:50): the rows shown stay, older ones follow where there are any,
// and once nothing older remains the next tap says so without asking. An older page refused first
// leaves the rows as they were and the next tap asks again.
TEST_F(MarketDayTest, TheCommentarysFootKeepsTheDaysItemsShownToTheLast) {
    struct Case {
        const char* now;
        bool refusedFirst;
    } cases[] = {{"2026-03-02T09:31:00", false}, {"2026-03-02T09:31:00", true}, {"2026-03-02T09:50:00", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.now) + (c.refusedFirst ? ", a page refused first" : ""));
        ASSERT_NO_FATAL_FAILURE(clockAskedAt(c.now));
        ASSERT_EQ(marketClock().currentMarketDate(), 20260302);
        open();
        addApplicationWindow(window_);  // where the toasts show
        selectPage(2);  // "实盘解说"
        auto page = commentaryPage();
        auto& model = *page->explainViewModel();
        auto& table = *page->tableView();
        auto idle = [&] { return !model.loadLastestCommand().isExecuting() && !model.loadMoreCommand().isExecuting(); };
        ASSERT_TRUE(waitFor([&] { return !model.items().empty() && idle(); }));
        finger->settle();
        const auto latest = explainIds(model.items());
        const auto day = newestCommentary(model, 50);
        ASSERT_LT(day.size(), 50u);
        // What the page shows: its rows, with the foot's button under them.
        auto expectRows = [&](const std::vector<std::int32_t>& ids) {
            EXPECT_EQ(explainIds(model.items()), ids);
            window_->layoutIfNeeded();
            EXPECT_EQ(table.numberOfRows(0), static_cast<int>(ids.size()));
            EXPECT_TRUE(button(table, "点击加载更多")) << "the foot shows no button";
        };

        if (c.refusedFirst) {
            server().faults().set(kServiceExplain, server::Fault{.refuse = true});
            ASSERT_NO_FATAL_FAILURE(tapLoadMore(table));
            ASSERT_TRUE(waitFor([&] { return test::toastText(*window_).has_value() && idle(); }));
            server().faults().clearAll();
            expectRows(latest);
            EXPECT_EQ(model.remainNum(), MarketExplainViewModel::kPageSize);
            finger->wait(3);  // the toast goes
        }
        // Tapped until the page has nothing older to ask for.
        for (int taps = 0; taps < 10 && model.remainNum() > 0; ++taps) {
            const std::size_t asked = requestsOf(kServiceExplain).size();
            ASSERT_NO_FATAL_FAILURE(tapLoadMore(table));
            ASSERT_TRUE(waitFor([&] { return requestsOf(kServiceExplain).size() == asked + 1 && idle(); }));
            finger->settle();
        }
        ASSERT_EQ(model.remainNum(), 0);
        expectRows(day);  // the latest rows first, as shown before

        const std::size_t asked = requestsOf(kServiceExplain).size();
        ASSERT_NO_FATAL_FAILURE(tapLoadMore(table));
        ASSERT_TRUE(waitFor([&] { return test::toastText(*window_).has_value(); }));
        EXPECT_EQ(test::toastText(*window_), std::optional<std::string>("没有更多数据"));
        finger->settle();
        EXPECT_EQ(requestsOf(kServiceExplain).size(), asked);
        expectRows(day);
        closeTheWindow();
    }
}

TEST_F(MarketScreensTest, Pictures) {
    for (const auto& profile : test::kScreens) {
        ScopedDeviceProfile scoped(profile);
        auto market = showMarket(profile);
        auto focus = std::static_pointer_cast<MarketFocusViewController>(market->marketTabPagerViewcontroller()->tabs()[1].viewController);
        ASSERT_TRUE(waitFor([&] { return market->indexCellViews[3]->isUserInteractionEnabled() &&
                                         focus->focusViewModel()->items()[1][0]->goodsId() != 0; }));
        settle();
        test::writeWindowPNG(*window_, "market-tab");

        auto sectors = std::make_shared<GroupRankPagerViewController>();
        navigation_->push(sectors, false);
        auto page = std::static_pointer_cast<GroupRankListViewController>(sectors->tabs()[0].viewController);
        settle();
        ASSERT_TRUE(waitFor([&] { return !page->rankViewModel()->items().empty(); }));
        settle();
        test::writeWindowPNG(*window_, "sector-ranking");
        page->showGoodsListForGroup(page->rankViewModel()->items()[0]);
        ASSERT_TRUE(waitFor([&] { return !page->goodsOfGroupController()->rankViewModel()->items().empty(); }));
        settle();
        test::writeWindowPNG(*window_, "sector-stocks");
        navigation_->pop(false);
        settle();

        auto stocks = std::make_shared<GoodsRankPagerViewController>(true);
        navigation_->push(stocks, false);
        auto board = std::static_pointer_cast<GoodsRankListViewController>(stocks->tabs()[0].viewController);
        settle();
        ASSERT_TRUE(waitFor([&] { return board->arrayDataSource()->items().size() == 50; }));
        settle();
        test::writeWindowPNG(*window_, "stock-ranking");
        window_.reset();
        MainLoop::shared().drain();
    }
}

}  // namespace
}  // namespace zt
