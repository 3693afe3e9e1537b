// The detail page's behaviour against the local quote server on the test clock: what each tab,
// tick and button sends, and what the page shows after.

#include "DetailTestSupport.h"
#include "../ui/LoadingHub.h"
#include "../ui/TouchDriver.h"

#include "alerts/WarnSettingManager.h"
#include "account/LoginViewController.h"
#include "alerts/WarnSettingViewController.h"
#include "detail/KLineDetailViewController.h"
#include "foundation/Preferences.h"
#include "market/news/NewsArticle.h"
#include "market/news/NewsCells.h"
#include "screens/Overlay.h"
#include "server/FaultSwitches.h"
#include "ui/ColorCustom.h"
#include "ui/ScreenClass.h"
#include "ui/ViewControllerUtility.h"
#include "watchlist/OptionalStockManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include <algorithm>

namespace zt {
namespace {

constexpr Duration kTick = std::chrono::seconds(30);  // the refresh interval when none is stored

class DetailPageTest : public test::DetailTest {
protected:
    // A pager over `ids` opened at `index`, its page idle.
    GoodsDetailDataViewControllerPtr openPage(std::vector<std::uint32_t> ids, long index = 0) {
        if (!window) showRoot();
        std::vector<GoodsModelPtr> list;
        for (auto id : ids) list.push_back(goods(id));
        pager = openPager(list, index);
        auto page = pager ? pager->currentPage() : nullptr;
        if (page) {
            EXPECT_TRUE(waitIdle(*page));
            settle();
        }
        return page;
    }
    std::size_t count(std::int32_t service) { return requestsOf(service).size(); }
    std::string last(std::int32_t service) {
        auto all = requestsOf(service);
        return all.empty() ? std::string() : all.back();
    }
    // The services of the requests after the first `from` journal entries.
    // The services asked for since `from`, in no order: the server answers them on several
    // workers, so its journal holds them in the order they were answered.
    std::multiset<std::int32_t> servicesSince(std::size_t from) {
        std::multiset<std::int32_t> services;
        auto entries = server().journal().entries();
        for (std::size_t i = from; i < entries.size(); ++i) services.insert(entries[i].service);
        return services;
    }
    // A finger's tap at `p` in `view`'s coordinates.
    void tapIn(View& view, Point p) { test::TouchDriver(*window).tap(view.convertPointToWindow(p)); }
    void tickAndWait(GoodsDetailDataViewController& page) {
        settle(kTick);
        ASSERT_TRUE(waitIdle(page));
        settle();
    }
    void select(SegmentedControl& control, int index, GoodsDetailDataViewController& page) {
        control.setSelectedSegmentIndex(index);
        ASSERT_TRUE(waitIdle(page));
        settle();
    }
    // A horizontal drag across the pager, resting before the lift (no flick).
    void drag(double x0, double x1) {
        const double y = window->bounds().height() / 2;
        window->sendTouch(TouchPhase::Began, 1, {x0, y});
        for (int i = 1; i <= 8; ++i) {
            settle(std::chrono::milliseconds(16));
            window->sendTouch(TouchPhase::Moved, 1, {x0 + (x1 - x0) * i / 8, y});
        }
        settle(std::chrono::milliseconds(200));
        window->sendTouch(TouchPhase::Moved, 1, {x1, y});
        window->sendTouch(TouchPhase::Ended, 1, {x1, y});
        settle(std::chrono::milliseconds(600));
        if (auto shown = pager->currentPage()) waitIdle(*shown);
        // A page prepared for the swipe and let go asked as well: on a busy machine the server may
        // still be answering that once the page shown is idle.
        waitFor([&] { return server().servicesInWork() == 0; });
        settle();
    }
    std::optional<std::string> toast() {
        auto overlay = Overlay::find(*window);
        if (!overlay || overlay->mode() != Overlay::Mode::Text) return std::nullopt;
        return overlay->label().text().empty() ? overlay->detailLabel().text() : overlay->label().text();
    }

    // The member logged in with its watchlist loaded and without 600000 (a change refused after the
    // server took it may have left it there), and a change of the watchlist made on another screen
    // (a new category) held by the server until its switch is next set or cleared: the store's next
    // requests wait behind it.
    void memberWithAChangeHeld() {
        auto& store = OptionalStockManager::sharedOptionalStockManager();
        auto quiet = [&] { return waitFor([&] { MainLoop::shared().drain(); return !store.viewModel()->hasRequestsInFlight(); }); };
        loginMember();
        ASSERT_TRUE(quiet());
        if (store.isExistInAllOptionalStocks(goods(600000), "所有自选")) {
            store.deleteOptionalStock(goods(600000)).subscribe([](const std::string&) {}, [](const Error&) {});
            ASSERT_TRUE(quiet());
            ASSERT_FALSE(store.isExistInAllOptionalStocks(goods(600000), "所有自选"));
        }
        server().faults().set(kServiceOptionalStockType, server::Fault{.hold = true});
        const auto changes = count(kServiceOptionalStockType);
        store.alterOptionalStockType("短线" + std::to_string(++categories), kTypeOperationAdd, std::nullopt)
            .subscribe([](const std::string&) {}, [](const Error&) {});
        ASSERT_TRUE(waitFor([&] { return count(kServiceOptionalStockType) > changes; }));
        MainLoop::shared().drain();
    }

    std::shared_ptr<GoodsDetailPageViewController> pager;
    int categories = 0;
};

TEST_F(DetailPageTest, TimerTicksByTabKindAndCover) {
    auto stock = openPage({600000});
    ASSERT_TRUE(stock);
    ASSERT_TRUE(stock->refreshTimer().timer());
    EXPECT_EQ(stock->refreshTimer().timer()->interval(), kTick);

    // Day tab of a stock: nothing.
    select(*stock->kLineTypeControl, 1, *stock);
    std::size_t before = server().journal().size();
    tickAndWait(*stock);
    EXPECT_EQ(servicesSince(before), std::multiset<std::int32_t>{});

    // Minute tab: the minute line, then the quote.
    select(*stock->kLineTypeControl, 0, *stock);
    before = server().journal().size();
    tickAndWait(*stock);
    EXPECT_EQ(servicesSince(before), (std::multiset<std::int32_t>{kServiceMinuteLine, kServiceDynaValueData}));

    // Covered by another screen: no timer, nothing sent.
    navigation->push(std::make_shared<ViewController>(), false);
    settle();
    EXPECT_FALSE(stock->refreshTimer().timer());
    before = server().journal().size();
    settle(kTick * 3);
    EXPECT_EQ(servicesSince(before), std::multiset<std::int32_t>{});
    navigation->popTo(root.get(), false);
    settle();

    // An index on a day tab: its list of main indices.
    GoodsDetailPageViewController::getType(1);
    auto index = openPage({1});
    ASSERT_TRUE(index);
    EXPECT_EQ(index->kLineTypeControl->selectedSegmentIndex(), 1);
    before = server().journal().size();
    tickAndWait(*index);
    EXPECT_EQ(servicesSince(before), std::multiset<std::int32_t>{kServiceDynaValueData});
    EXPECT_NE(last(kServiceDynaValueData).find("reqFields: -1"), std::string::npos) << last(kServiceDynaValueData);
    EXPECT_EQ(index->bkArrayDataSource()->items().size(), 13u);
}

TEST_F(DetailPageTest, ChartTabsAskOnceAndNotWhileBusy) {
    auto page = openPage({600000});
    ASSERT_TRUE(page);
    const auto candles = count(kServiceCandleStick);
    // Day, minute, day: one candle request, the second visit draws from memory.
    select(*page->kLineTypeControl, 1, *page);
    select(*page->kLineTypeControl, 0, *page);
    select(*page->kLineTypeControl, 1, *page);
    EXPECT_EQ(count(kServiceCandleStick), candles + 1);
    EXPECT_NE(last(kServiceCandleStick).find("reqPeriod: 100"), std::string::npos);
    ASSERT_TRUE(page->candleView->currentModel());
    EXPECT_EQ(page->candleView->currentModel(), page->detailViewModel()->kDaylineData());
    EXPECT_FALSE(page->candleView->isHidden());
    EXPECT_TRUE(page->minuteView->isHidden());

    // Week while the month is outstanding: no request then; the week asks once the month is in.
    server::Fault slow;
    slow.delay = std::chrono::milliseconds(400);
    server().faults().set(kServiceCandleStick, slow);
    page->kLineTypeControl->setSelectedSegmentIndex(3);
    page->kLineTypeControl->setSelectedSegmentIndex(2);
    ASSERT_TRUE(waitIdle(*page));
    settle();
    EXPECT_EQ(count(kServiceCandleStick), candles + 3);
    EXPECT_NE(last(kServiceCandleStick).find("reqPeriod: 101"), std::string::npos);
    // The month's candles went to the month, and are not drawn on the week tab.
    EXPECT_TRUE(page->detailViewModel()->kMonthlineData());
    EXPECT_TRUE(page->detailViewModel()->kWeeklineData());
    EXPECT_EQ(page->candleView->currentModel(), page->detailViewModel()->kWeeklineData());
}

TEST_F(DetailPageTest, MinutePeriodListAndTheStoredPeriod) {
    auto page = openPage({600000});
    ASSERT_TRUE(page);
    // The last segment: a first tap selects it, a second opens the list under it.
    const double width = page->kLineTypeControl->bounds().width();
    tapIn(*page->kLineTypeControl, {width - 4, 4});
    ASSERT_TRUE(waitIdle(*page));
    EXPECT_EQ(page->kLineTypeControl->selectedSegmentIndex(), 4);
    EXPECT_NE(last(kServiceCandleStick).find("reqPeriod: 60"), std::string::npos);
    tapIn(*page->kLineTypeControl, {width - 4, 4});
    settle();
    ASSERT_TRUE(page->typePopoverController()->isVisible());
    EXPECT_EQ(page->popoverAnchor().x(), page->kLineTypeControl->frame().maxX() - width / 5 + 10);
    EXPECT_FALSE(page->shouldReceiveSegmentTouch({width * 0.79, 4}));

    // 30 minutes, then the day tab, then the last segment again: 30 minutes.
    page->didSelectPeriodRow(1);
    ASSERT_TRUE(waitIdle(*page));
    settle();
    EXPECT_FALSE(page->typePopoverController()->isVisible());
    EXPECT_EQ(page->kLineTypeControl->titleForSegment(4), "30分钟▽");
    EXPECT_EQ(GoodsDetailPageViewController::getType(), 5);
    select(*page->kLineTypeControl, 1, *page);
    select(*page->kLineTypeControl, 4, *page);
    EXPECT_NE(last(kServiceCandleStick).find("reqPeriod: 30"), std::string::npos) << last(kServiceCandleStick);

    // A new page while the stored value is 6: 15 minutes, whatever its own row.
    GoodsDetailPageViewController::getType(6);
    auto next = GoodsDetailDataViewController::initWithNewsBeans(goods(1000001), GoodsDetailPageViewController::getType(), 0);
    navigation->push(next, false);
    settle();
    ASSERT_TRUE(waitIdle(*next));
    EXPECT_EQ(next->kLineTypeControl->selectedSegmentIndex(), 4);
    EXPECT_NE(last(kServiceCandleStick).find("reqPeriod: 15"), std::string::npos);
    EXPECT_NE(last(kServiceCandleStick).find("goodsId: 1000001"), std::string::npos);
}

TEST_F(DetailPageTest, InformationTabsFetchOnceIntoTheTabAskedFor) {
    server::Fault slow;
    slow.delay = std::chrono::milliseconds(400);
    server().faults().set(kServiceStockNews, slow);
    showRoot();
    pager = openPager({goods(600000)}, 0);
    auto page = pager->currentPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->footerText(), "正在努力加载数据");
    // Tab 1 while the news of tab 0 is outstanding: no request; the result fills tab 0.
    page->infoTypeControl->setSelectedSegmentIndex(1);
    ASSERT_TRUE(waitIdle(*page));
    settle();
    EXPECT_EQ(count(kServiceStockNews), 1u);
    EXPECT_FALSE(page->newsArrayDataSource(0)->items().empty());
    EXPECT_TRUE(page->newsArrayDataSource(1)->items().empty());
    EXPECT_EQ(page->footerText(), "没有数据");
    // Selected again: notices, named by the tab.
    server().faults().clearAll();
    select(*page->infoTypeControl, 0, *page);
    select(*page->infoTypeControl, 1, *page);
    EXPECT_EQ(count(kServiceStockNews), 2u);
    EXPECT_NE(last(kServiceStockNews).find("个股公告"), std::string::npos);
    ASSERT_FALSE(page->newsArrayDataSource(1)->items().empty());
    EXPECT_NE(page->newsArrayDataSource(1)->items()[0]->title().find("600000"), std::string::npos);
    // Back and forth: nothing more.
    select(*page->infoTypeControl, 0, *page);
    select(*page->infoTypeControl, 1, *page);
    EXPECT_EQ(count(kServiceStockNews), 2u);

    // A failed assessment no longer says it is loading; the tab asks again when selected.
    server::Fault refuse;
    refuse.refuse = true;
    server().faults().set(kServiceAssessStock, refuse);
    select(*page->infoTypeControl, 3, *page);
    EXPECT_EQ(page->footerText(), "没有数据");
    EXPECT_FALSE(page->isLongHeaderViewHeight());
    server().faults().clearAll();
    select(*page->infoTypeControl, 0, *page);
    const double header = page->headerView->frame().height();
    select(*page->infoTypeControl, 3, *page);
    EXPECT_EQ(count(kServiceAssessStock), 2u);
    EXPECT_EQ(page->assessArrayDataSource()->items().size(), 6u);
    ASSERT_TRUE(page->isLongHeaderViewHeight());
    EXPECT_EQ(page->headerView->frame().height(), header + 70);
    EXPECT_EQ(page->levellb()->text().rfind("超过了", 0), 0u);
    select(*page->infoTypeControl, 0, *page);
    EXPECT_FALSE(page->isLongHeaderViewHeight());
    EXPECT_EQ(page->headerView->frame().height(), header);

    // A row opens the article viewer over the tab's items.
    page->didSelectRow(*page->tableView, {0, 1});
    settle();
    EXPECT_EQ(page->newsArray().size(), page->newsArrayDataSource(0)->items().size());
    EXPECT_NE(navigation->viewControllers().back(), pager);
}

// Every row of the news, notice and report tabs shows its date: the month and day of the item's
// publish time as the server wrote it.
TEST_F(DetailPageTest, InformationRowsShowTheirDates) {
    auto page = openPage({600000});
    ASSERT_TRUE(page);
    auto& tabs = *page->infoTypeControl;
    for (int tab : {0, 1, 2}) {
        SCOPED_TRACE(tab);
        window->layoutIfNeeded();
        test::TouchDriver(*window).tap(tabs.convertPointToWindow(tabs.segmentRect(tab).center()));
        ASSERT_TRUE(waitIdle(*page));
        settle();
        ASSERT_EQ(tabs.selectedSegmentIndex(), tab);
        const auto& items = page->newsArrayDataSource(tab)->items();
        ASSERT_FALSE(items.empty());
        int rows = 0;
        for (const auto& cell : page->tableView->visibleCells()) {
            auto* row = dynamic_cast<NewsInfoCell*>(cell.get());
            if (!row) continue;
            ++rows;
            const std::string& date = row->dateLabel->text();
            ASSERT_EQ(date.size(), 5u) << row->titleLabel->text();
            EXPECT_EQ(date[2], '-') << date;
        }
        EXPECT_GT(rows, 0);
        // The first item's row date is the month and day its publish time names.
        const std::string& published = items[0]->publishTime();
        ASSERT_GE(published.size(), 10u);
        EXPECT_EQ(newsRowDate(published), published.substr(5, 5)) << published;
    }
}

TEST_F(DetailPageTest, ShortScoreEntryShowsNoStrip) {
    std::uint32_t id = 0;
    for (const auto& security : server().market().securities())
        if (security.isStock() && security.id % 23 == 11) id = security.id;  // a score entry of 11 fields
    ASSERT_NE(id, 0u);
    auto page = openPage({id});
    select(*page->infoTypeControl, 3, *page);
    EXPECT_EQ(page->detailViewModel()->levelArray().size(), 11u);
    EXPECT_FALSE(page->isLongHeaderViewHeight());
    EXPECT_FALSE(page->oView());
}

TEST_F(DetailPageTest, SectorListSortsAndPullToRefreshEndsOnAnswerOrError) {
    auto page = openPage({sectorId()});
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->sortHelper());
    EXPECT_TRUE(page->infoTypeControl->isHidden());
    EXPECT_FALSE(page->bkArrayDataSource()->items().empty());
    const auto& labels = page->sortHelper()->titleArray();
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[2]->text(), "涨跌幅↓");
    // By price twice: descending, then ascending.
    for (bool descending : {true, false}) {
        page->sortHelper()->doNormalSort(*labels[1]);
        ASSERT_TRUE(waitIdle(*page));
        EXPECT_NE(last(kServiceDynaValueData).find("sortField: 4"), std::string::npos);
        EXPECT_NE(last(kServiceDynaValueData).find(descending ? "sortOrder: true" : "sortOrder: false"), std::string::npos)
            << last(kServiceDynaValueData);
    }
    // A row opens a page of its own.
    const auto first = page->bkArrayDataSource()->items()[0];
    page->didSelectRow(*page->tableView, {0, 0});
    settle();
    auto single = std::dynamic_pointer_cast<GoodsDetailDataViewController>(navigation->viewControllers().back());
    ASSERT_TRUE(single);
    EXPECT_EQ(single->model(), first);
    navigation->pop(false);
    settle();

    for (bool refused : {false, true}) {
        if (refused) {
            server::Fault fault;
            fault.refuse = true;
            for (int service : {kServiceMinuteLine, kServiceDynaValueData}) server().faults().set(service, fault);
        }
        page->refreshHeader()->beginRefreshing();
        EXPECT_TRUE(page->refreshHeader()->isRefreshing());
        ASSERT_TRUE(waitIdle(*page));
        settle();
        EXPECT_FALSE(page->refreshHeader()->isRefreshing()) << refused;
    }
}

TEST_F(DetailPageTest, LandscapeHeaderIndicatorsAndEarlyClose) {
    auto page = openPage({600000});
    ASSERT_TRUE(page);
    // Closed within 0.3 s: it never starts drawing nor asks for anything (its quote asks for the
    // field 0, its line for the order book); the page on screen again asks its own line and quote.
    auto landscapeRequests = [&] {
        std::size_t n = 0;
        for (const auto& body : requestsOf(kServiceDynaValueData)) n += body.find("reqFields: 0 ") != std::string::npos;
        for (const auto& body : requestsOf(kServiceMinuteLine)) n += body.find("requestMmp: true") != std::string::npos;
        return n + count(kServiceCandleStick) + count(kServiceIndicator);
    };
    const auto quotes = count(kServiceDynaValueData);
    const auto asked = landscapeRequests();
    {
        auto early = std::dynamic_pointer_cast<KLineDetailViewController>(page->prepareLandscape());
        page->present(early, false);
        settle(std::chrono::milliseconds(100));
        early->closeDetailView();
        settle(std::chrono::seconds(1));
        EXPECT_FALSE(early->didStartDrawing());
    }
    settle(std::chrono::seconds(1));
    ASSERT_TRUE(waitIdle(*page));
    EXPECT_EQ(landscapeRequests(), asked);
    EXPECT_EQ(count(kServiceDynaValueData), quotes + 1);

    // From the week tab, with Ferrovik: indicator 4 of cycle 101.
    select(*page->kLineTypeControl, 2, *page);
    auto landscape = std::dynamic_pointer_cast<KLineDetailViewController>(page->prepareLandscape());
    EXPECT_EQ(landscape->chooseType(), 2);
    EXPECT_EQ(landscape->goods(), page->model());
    page->present(landscape, false);
    settle(std::chrono::milliseconds(400));
    ASSERT_TRUE(landscape->didStartDrawing());
    auto& vm = *landscape->detailViewModel();
    ASSERT_TRUE(test::waitFor([&] { MainLoop::shared().drain(); return !vm.loadCandleStickCommand().isExecuting() && !vm.loadPLRCommand().isExecuting() && !vm.loadDynamicStockCommand().isExecuting(); }));
    settle();
    EXPECT_NE(last(kServiceCandleStick).find("reqPeriod: 101"), std::string::npos);
    EXPECT_NE(last(kServiceDynaValueData).find("reqFields: 500"), std::string::npos);
    EXPECT_GT(landscapeRequests(), asked + 1);  // its quote and its candles
    EXPECT_FALSE(landscape->typeView()->isHidden());
    EXPECT_EQ(landscape->typeView()->frame().height(), landscape->candleDetailView->frame().height());
    auto label = [&](const std::string& text) {
        auto& labels = landscape->typeArray();
        return *std::find_if(labels.begin(), labels.end(), [&](const auto& l) { return l->text() == text; });
    };
    const auto indicators = count(kServiceIndicator);
    landscape->tapLabel(*label("Ferrovik"));
    ASSERT_TRUE(waitFor([&] { return count(kServiceIndicator) == indicators + 1; }));
    EXPECT_NE(last(kServiceIndicator).find("indicatorId: 4"), std::string::npos);
    EXPECT_NE(last(kServiceIndicator).find("cycle: 101"), std::string::npos);
    ASSERT_TRUE(waitFor([&] { MainLoop::shared().drain(); return landscape->candleDetailView->indicatorType() == 4; }));
    EXPECT_EQ(label("Ferrovik")->textColor(), C4ColorNew());
    EXPECT_EQ(label("成交量")->textColor(), T2ColorNew());
    // MACD, then the month: month candles, then MACD again with cycle 102.
    landscape->tapLabel(*label("MACD"));
    ASSERT_TRUE(waitFor([&] { MainLoop::shared().drain(); return landscape->candleDetailView->indicatorType() == 2; }));
    landscape->kLineTypeControl->setSelectedSegmentIndex(3);
    ASSERT_TRUE(waitFor([&] { return last(kServiceIndicator).find("cycle: 102") != std::string::npos; }));
    EXPECT_NE(last(kServiceCandleStick).find("reqPeriod: 102"), std::string::npos);
    EXPECT_NE(last(kServiceIndicator).find("indicatorId: 2"), std::string::npos);
    ASSERT_TRUE(waitFor([&] { MainLoop::shared().drain(); return vm.kMonthlineData() && vm.kMonthlineData()->typeIdx() == 2; }));
    // Volume again: no request.
    settle();
    const auto now = count(kServiceIndicator);
    landscape->tapLabel(*label("成交量"));
    settle();
    EXPECT_EQ(count(kServiceIndicator), now);
    EXPECT_EQ(landscape->candleDetailView->indicatorType(), 1);
    // MACD asked, volume tapped before the reply: the late MACD reply leaves volume on the chart.
    server::Fault slow;
    slow.delay = std::chrono::milliseconds(300);
    server().faults().set(kServiceIndicator, slow);
    landscape->tapLabel(*label("MACD"));
    ASSERT_TRUE(waitFor([&] { return count(kServiceIndicator) == now + 1; }));
    EXPECT_TRUE(landscape->isLoadingShown());
    landscape->tapLabel(*label("成交量"));
    EXPECT_FALSE(landscape->isLoadingShown());
    test::waitFor([] { return false; }, std::chrono::milliseconds(900));
    MainLoop::shared().drain();
    EXPECT_EQ(landscape->candleDetailView->indicatorType(), 1);
    EXPECT_EQ(vm.kMonthlineData()->typeIdx(), 1);
    EXPECT_EQ(label("成交量")->textColor(), C4ColorNew());
    server().faults().clear(kServiceIndicator);

    // The header's time: 93500 as 9:35; the price coloured against the previous close.
    auto reply = DynaValueData_Reply::builder()
                     .setCurUpdateMarketDate(20260302).setCurUpdateMarketTime(93500).setRepBegin(0).setTotalSize(1)
                     .setSortField(-2).setSortOrder(false)
                     .addQuotaValue(DynaValueData_ReplyDynaQuota::builder().setGoodsId(600000).addRepFieldValue("12340")
                                        .addRepFieldValue("100").addRepFieldValue("12000").addRepFieldValue("283").build())
                     .build();
    vm.didReceivedDynamicMessageCommon(reply);
    landscape->updateLabel();
    EXPECT_EQ(landscape->timeLabel()->text(), "时间: 9:35");
    EXPECT_EQ(landscape->priceLabel()->text(), "12.34");
    EXPECT_EQ(landscape->priceLabel()->textColor(), C1Color());
    EXPECT_EQ(landscape->volumeLabel()->text(), "+2.83%");
    EXPECT_NE(page->model()->volume(), 100);  // the page's net flow is not the landscape's volume
    landscape->closeDetailView();
    settle();
}

TEST_F(DetailPageTest, AlertButtonLoginAndLimit) {
    auto page = openPage({600000});
    ASSERT_TRUE(page);
    // A guest: the login prompt; "立即登录" opens the login screen.
    page->onWarnButton();
    ASSERT_TRUE(page->loginAlert());
    EXPECT_EQ(page->loginAlert()->message(), "登录后才能设置预警");
    page->loginAlert()->clickButton(page->loginAlert()->cancelButtonIndex());
    settle();
    EXPECT_NE(screenClassName(typeid(*navigation->viewControllers().back())).find("Login"), std::string::npos);
    navigation->popTo(pager.get(), false);
    settle();

    loginMember();
    auto& alerts = WarnSettingManager::sharedManager();
    struct Case {
        int others;
        bool withOwn;
        bool opens;
    };
    for (auto c : {Case{19, false, true}, Case{20, false, false}, Case{19, true, true}}) {
        alerts.resetWarnData();
        std::uint32_t id = 600001;
        for (int i = 0; i < c.others; ++i, ++id) {
            auto model = std::make_shared<WarningDetailModel>();
            model->goodsId = id;
            alerts.addWarn(model);
        }
        if (c.withOwn) {
            auto own = std::make_shared<WarningDetailModel>();
            own->goodsId = 600000;
            alerts.addWarn(own);
        }
        MainLoop::shared().drain();
        page->onWarnButton();
        settle();
        auto top = navigation->viewControllers().back();
        EXPECT_EQ(static_cast<bool>(std::dynamic_pointer_cast<WarnSettingViewController>(top)), c.opens) << c.others << c.withOwn;
        if (!c.opens) {
            EXPECT_EQ(toast(), "预警个股数量已达到上限！");
        }
        navigation->popTo(pager.get(), false);
        settle(std::chrono::seconds(3));
    }
    alerts.resetWarnData();
}

TEST_F(DetailPageTest, WatchlistButtonSendsOnceAndKeepsItsStateOnFailure) {
    loginMember();
    test::waitFor([] { return false; }, std::chrono::milliseconds(300));
    auto page = openPage({600000});
    ASSERT_TRUE(page);
    auto& button = *page->optionBtn();
    ASSERT_EQ(button.tag(), 0);
    EXPECT_EQ(button.titleForState(ControlState::Normal), "添加自选");
    // Two quick taps: one request.
    const auto adds = count(kServiceOptionalStockAdd);
    page->onOptionButton();
    EXPECT_FALSE(button.isEnabled());
    page->onOptionButton();
    // The button and the toast follow the answer in turns of the main loop of their own: wait for both.
    ASSERT_TRUE(waitFor([&] { MainLoop::shared().drain(); return button.isEnabled() && toast(); }));
    EXPECT_EQ(count(kServiceOptionalStockAdd), adds + 1);
    EXPECT_EQ(button.tag(), 1);
    EXPECT_EQ(button.titleForState(ControlState::Normal), "删除自选");
    EXPECT_EQ(toast(), "添加自选成功");
    settle(std::chrono::seconds(3));

    // A failed removal (turned away before the server acted): its message, the state kept, the
    // button enabled, read once the load that follows the failure has answered.
    server().faults().set(kServiceOptionalStockDelete, server::Fault{.unavailable = true});
    page->onOptionButton();
    auto& store = OptionalStockManager::sharedOptionalStockManager();
    ASSERT_TRUE(waitFor([&] {
        MainLoop::shared().drain();
        return button.isEnabled() && toast() && toast() != "添加自选成功" && !store.viewModel()->hasRequestsInFlight();
    }));
    MainLoop::shared().drain();
    EXPECT_EQ(button.tag(), 1);
    EXPECT_EQ(button.titleForState(ControlState::Normal), "删除自选");
    EXPECT_TRUE(toast());
    EXPECT_NE(toast(), "删除自选成功");
    server().faults().clearAll();
    page->onOptionButton();
    ASSERT_TRUE(waitFor([&] { MainLoop::shared().drain(); return button.isEnabled() && button.tag() == 0; }));
}

// The watchlist button of a stock page as a finger taps it, a change's answer lost after the server
// made it: the page says so, then shows what the server holds (the store loads). Tapped back, and
// then once more on purpose, each change is done by the server as an act of its own, and the button
// still says so after a load. Both ways round: an add lost, then a removal. A change lost while
// the load behind it fails too, tapped again, is the same act, done once.
TEST_F(DetailPageTest, AfterALostWatchlistChangeThePageShowsTheServersWatchlistAndAChangeMadeAgainIsDone) {
    loginMember();
    auto page = openPage({600000});
    ASSERT_TRUE(page);
    test::TouchDriver finger(*window);
    auto& button = *page->optionBtn();
    auto& store = OptionalStockManager::sharedOptionalStockManager();
    auto onServer = [&] {
        const auto text = server().stateStore().read([](server::StateStore::Connection& db) {
            return db.scalar("SELECT categories FROM watchlist WHERE account = 11");
        });
        for (const auto& category : Value::parse(text ? server::storeText(*text) : "[]"))
            if (category["name"] == ".")
                for (const auto& entry : category["entries"])
                    if (entry[0] == 600000) return true;
        return false;
    };
    auto actsOf = [&](std::int32_t service) {
        std::vector<std::string> acts;
        for (const auto& entry : server().journal().entriesFor(service))
            for (const auto& [name, value] : entry.headers)
                if (name == kActHeader) acts.push_back(value);
        return acts;
    };
    // Taps the button; the toast its answer shows, once the store is at rest.
    auto tap = [&] {
        finger.tap(button);
        std::optional<std::string> shown;
        EXPECT_TRUE(waitFor([&] {
            MainLoop::shared().drain();
            if (!shown) shown = toast();
            return shown && button.isEnabled() && !store.viewModel()->hasRequestsInFlight();
        }));
        settle(std::chrono::seconds(3));  // the toast goes
        return shown.value_or("(none)");
    };
    auto title = [&] { return button.currentTitle(); };
    ASSERT_TRUE(waitFor([&] { return !store.viewModel()->hasRequestsInFlight(); }));
    ASSERT_EQ(title(), "添加自选");

    for (bool watched : {false, true}) {
        SCOPED_TRACE(watched ? "a removal lost" : "an add lost");
        const std::int32_t lost = watched ? kServiceOptionalStockDelete : kServiceOptionalStockAdd;
        const char* done = watched ? "删除自选成功" : "添加自选成功";
        const char* undone = watched ? "添加自选成功" : "删除自选成功";
        ASSERT_EQ(onServer(), watched);
        server().faults().set(lost, server::Fault{.closeWithoutAnswer = true});
        EXPECT_EQ(tap(), "服务器没有返回数据");
        server().faults().clearAll();
        EXPECT_EQ(onServer(), !watched) << "the server made the change";
        EXPECT_EQ(title(), watched ? "添加自选" : "删除自选") << "the page shows what the server holds";
        const auto first = actsOf(lost).back();
        EXPECT_EQ(tap(), undone);
        EXPECT_EQ(onServer(), watched);
        EXPECT_EQ(tap(), done);
        EXPECT_EQ(onServer(), !watched) << "made again on purpose: done";
        EXPECT_EQ(title(), watched ? "添加自选" : "删除自选");
        EXPECT_NE(actsOf(lost).back(), first);
        store.loadOptionalStocks();
        ASSERT_TRUE(waitFor([&] { MainLoop::shared().drain(); return !store.viewModel()->hasRequestsInFlight(); }));
        EXPECT_EQ(title(), watched ? "添加自选" : "删除自选") << "and so after a load";
    }

    // Lost while the store cannot load after it: tapped again, the same act.
    ASSERT_FALSE(onServer());
    server().faults().set(kServiceOptionalStockAdd, server::Fault{.closeWithoutAnswer = true});
    server().faults().set(kServiceOptionalStocks, server::Fault{.refuse = true});
    EXPECT_EQ(tap(), "服务器没有返回数据");
    EXPECT_TRUE(onServer());
    EXPECT_EQ(title(), "添加自选") << "the watchlist the store last knew";
    server().faults().clearAll();
    EXPECT_EQ(tap(), "添加自选成功");
    EXPECT_TRUE(onServer());
    EXPECT_EQ(title(), "删除自选");
    const auto acts = actsOf(kServiceOptionalStockAdd);
    ASSERT_GE(acts.size(), 2u);
    EXPECT_EQ(acts[acts.size() - 1], acts[acts.size() - 2]) << "one act, tried twice";
}

// The bottom bar's buttons while their store's request is held: the watchlist button's change waits
// behind another screen's change (4000), the alert button's limit check behind the alert store's
// load (4800). The window's loading hub shows from the tap until the store has answered.
TEST_F(DetailPageTest, TheBottomButtonsShowTheHubWhileTheirStoreIsBusy) {
    auto hub = [&] { return test::loadingHub(*window) != nullptr; };
    auto page = openPage({600000});
    ASSERT_TRUE(page);
    test::TouchDriver finger(*window);

    ASSERT_NO_FATAL_FAILURE(memberWithAChangeHeld());
    auto& button = *page->optionBtn();
    ASSERT_EQ(button.tag(), 0);
    finger.tap(button);
    MainLoop::shared().drain();
    ASSERT_TRUE(OptionalStockManager::sharedOptionalStockManager().viewModel()->hasRequestsInFlight());
    EXPECT_TRUE(hub()) << "the watchlist button shows nothing while its change waits";
    server().faults().clear(kServiceOptionalStockType);
    ASSERT_TRUE(waitFor([&] { MainLoop::shared().drain(); return button.isEnabled() && toast(); }));
    server().faults().clearAll();
    EXPECT_EQ(toast(), "添加自选成功");
    EXPECT_EQ(button.titleForState(ControlState::Normal), "删除自选");
    settle(std::chrono::seconds(3));
    EXPECT_FALSE(Overlay::find(*window));

    auto& alerts = WarnSettingManager::sharedManager();
    server().faults().set(4800, server::Fault{.hold = true});
    bool loaded = false;
    alerts.getWarnList().subscribe([&](const Unit&) { loaded = true; }, [&](const Error&) { loaded = true; });  // as after a login
    finger.tap(*page->warnButton());
    MainLoop::shared().drain();
    ASSERT_FALSE(loaded) << "the load answered before the check";
    EXPECT_TRUE(hub()) << "the alert button shows nothing while the store loads";
    EXPECT_FALSE(std::dynamic_pointer_cast<WarnSettingViewController>(navigation->viewControllers().back())) << "opened before the load";
    server().faults().clearAll();  // the held load answers
    ASSERT_TRUE(waitFor([&] { MainLoop::shared().drain(); return loaded; }));
    settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<WarnSettingViewController>(navigation->viewControllers().back())) << "the editor opens";
    EXPECT_FALSE(hub());
    navigation->popTo(pager.get(), false);
    settle(std::chrono::seconds(3));
    alerts.resetWarnData();
}

// The bottom bar's waits while the user leaves: the hub covers the page, never the navigation bar,
// so a finger on back leaves at once and the hub goes with the page. The watchlist change goes on
// and its toast shows over the list the user went back to, answered or refused; the alert editor,
// waiting for the alert store's load (answered or refused), does not open over a page left.
TEST_F(DetailPageTest, BackLeavesThePageWhileItsButtonsWait) {
    enum class Button { Watchlist, Alert };
    struct Case {
        const char* name;
        Button button;
        bool refused;
        const char* toast;  // the watchlist change's
    };
    const Case cases[] = {
        // Refused first: the answered add leaves the security in the member's watchlist.
        {"watchlist, refused", Button::Watchlist, true, "未知错误"},
        {"watchlist, answered", Button::Watchlist, false, "添加自选成功"},
        {"alert, load answered", Button::Alert, false, nullptr},
        {"alert, load refused", Button::Alert, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The page of a member's watchlist shows what that watchlist held when the page read it.
        if (c.button == Button::Watchlist) {
            ASSERT_NO_FATAL_FAILURE(memberWithAChangeHeld());
        }
        auto page = openPage({600000});
        ASSERT_TRUE(page);
        test::TouchDriver finger(*window);
        auto& alerts = WarnSettingManager::sharedManager();
        bool loaded = false;
        if (c.button == Button::Watchlist) {
            if (c.refused) server().faults().set(kServiceOptionalStockAdd, server::Fault{.unavailable = true});
            ASSERT_EQ(page->optionBtn()->currentTitle(), "添加自选");
            finger.tap(*page->optionBtn());
        } else {
            loginMember();
            server().faults().set(4800, server::Fault{.hold = true, .refuse = c.refused});
            alerts.getWarnList().subscribe([&](const Unit&) { loaded = true; }, [&](const Error&) { loaded = true; });  // as after a login
            finger.tap(*page->warnButton());
        }
        MainLoop::shared().drain();
        ASSERT_TRUE(test::loadingHub(*window)) << "the tap shows nothing while its store is busy";
        auto* back = navigation->navigationBar().backControl();
        ASSERT_TRUE(back);
        finger.tap(*back);
        finger.settle();
        EXPECT_EQ(navigation->topViewController(), root.get()) << "back did nothing while the hub showed";
        EXPECT_FALSE(test::loadingHub(*window)) << "the hub stayed over the screen below";
        if (c.button == Button::Watchlist) {
            ASSERT_TRUE(OptionalStockManager::sharedOptionalStockManager().viewModel()->hasRequestsInFlight()) << "answered before back";
            server().faults().clear(kServiceOptionalStockType);  // the other screen's change answers
            ASSERT_TRUE(waitFor([&] { MainLoop::shared().drain(); return toast() == std::optional<std::string>(c.toast); }))
                << "no toast after leaving: " << toast().value_or("(none)");
            EXPECT_EQ(OptionalStockManager::sharedOptionalStockManager().isExistInAllOptionalStocks(goods(600000), "所有自选"), !c.refused);
        } else {
            ASSERT_FALSE(loaded) << "the load answered before back";
            server().faults().clearAll();  // the held load answers
            ASSERT_TRUE(waitFor([&] { MainLoop::shared().drain(); return loaded && !alerts.hasRequestsInFlight(); }));
            settle();
            EXPECT_EQ(navigation->topViewController(), root.get()) << "the editor opened over a page the user had left";
            EXPECT_FALSE(navigation->presentedViewController());
        }
        EXPECT_FALSE(test::loadingHub(*window));
        server().faults().clearAll();
        page.reset();
        pager.reset();
        UserAccountManager::sharedUserAccountManager().logout();
        settle(std::chrono::seconds(3));
        alerts.resetWarnData();
    }
}

TEST_F(DetailPageTest, PagerSwipesHistoryAndChartTab) {
    const std::vector<std::uint32_t> ids = {600000, 1000001, 1, sectorId()};
    auto page = openPage(ids, 1);
    ASSERT_TRUE(page);
    EXPECT_EQ(pager->curIndex(), 1);
    EXPECT_EQ(page->newsType(), 0);
    auto shownId = [&] { return pager->currentPage()->model()->goodsId(); };
    // The day tab follows the swipes.
    select(*page->kLineTypeControl, 1, *page);
    drag(280, 40);  // completed: the next security
    EXPECT_EQ(shownId(), 1u);
    EXPECT_EQ(pager->curIndex(), 2);
    EXPECT_EQ(pager->currentPage()->kLineTypeControl->selectedSegmentIndex(), 1);
    drag(280, 220);  // abandoned: stays, but the page prepared for it was made
    EXPECT_EQ(shownId(), 1u);
    EXPECT_EQ(pager->viewedGoodsIds().front(), Value(sectorId()));
    drag(280, 40);  // the sector
    drag(280, 40);  // wraps to the first
    EXPECT_EQ(shownId(), 600000u);
    EXPECT_EQ(pager->curIndex(), 0);
    const auto lastest = Preferences::standard().value("lastestGoods");
    ASSERT_TRUE(lastest);
    EXPECT_EQ((*lastest)["goodsId"], 600000);
    EXPECT_EQ((*lastest)["goodsName"], "浦发银行");
    EXPECT_EQ(getNavigationTitleView(*pager) != nullptr, true);

    // Covered and back: the minute tab; leaving writes the history.
    navigation->push(std::make_shared<ViewController>(), false);
    settle();
    EXPECT_EQ(GoodsDetailPageViewController::getType(), 0);
    navigation->pop(false);
    settle();
    EXPECT_EQ(pager->currentPage()->kLineTypeControl->selectedSegmentIndex(), 0);
    navigation->popTo(root.get(), false);
    settle();
    const auto history = StandardUserDefaultsManager::sharedStandardUserDefaultsManager().getViewedGoodsIds();
    ASSERT_TRUE(history);
    ValueArray expected;
    for (auto id : pager->viewedGoodsIds()) expected.push_back(id);
    EXPECT_EQ(*history, expected);
    EXPECT_EQ(history->size(), 4u);
    EXPECT_EQ(history->back(), Value(1000001));
}

TEST_F(DetailPageTest, EmptyListOpensNothingAndARepeatedSecurityKeepsItsPlace) {
    showRoot();
    showGoodsDetail(*root, {}, 0);
    settle();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    auto twice = GoodsDetailPageViewController::initWithNewsBeanViewModels({goods(600000), goods(1000001), goods(600000)}, 2);
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->curIndex(), 2);
    navigation->push(twice, false);
    settle();
    auto after = twice->viewControllerAfter(*twice, *twice->currentPage());
    ASSERT_TRUE(after);
    // After the third comes the first again (not the second, as the first copy's place would say).
    auto& afterPage = dynamic_cast<GoodsDetailDataViewController&>(*after);
    auto beyond = twice->viewControllerAfter(*twice, afterPage);
    EXPECT_EQ(dynamic_cast<GoodsDetailDataViewController&>(*beyond).model()->goodsId(), 1000001u);
    // Out-of-range indices wrap.
    EXPECT_EQ(GoodsDetailPageViewController::initWithNewsBeanViewModels({goods(600000), goods(1)}, -1)->curIndex(), 1);
    EXPECT_EQ(GoodsDetailPageViewController::initWithNewsBeanViewModels({goods(600000), goods(1)}, 2)->curIndex(), 0);
}

// One run through a pager over a Shanghai stock, a Shenzhen stock, 000001 and a sector: every chart
// tab and the minute-period list, a tick, the information tabs, pull-to-refresh, the landscape
// screen with its indicators, both buttons, swipes (completed, abandoned, wrapping), the index's and
// the sector's lists; then "lastestGoods" and "historyGoodsIds".
TEST_F(DetailPageTest, OneRunThroughThePager) {
    loginMember();
    const std::uint32_t sector = sectorId();
    auto page = openPage({600000, 1000001, 1, sector});
    ASSERT_TRUE(page);
    auto periodsSince = [&](std::size_t from) {
        std::vector<std::string> periods;
        auto entries = server().journal().entries();
        for (std::size_t i = from; i < entries.size(); ++i) {
            if (entries[i].service != kServiceCandleStick) continue;
            const auto at = entries[i].body.find("reqPeriod: ");
            periods.push_back(at == std::string::npos ? "" : entries[i].body.substr(at + 11, entries[i].body.find_first_not_of("0123456789", at + 11) - at - 11));
        }
        return periods;
    };

    // Chart tabs: each period asked once; the list under the last segment picks 30 minutes.
    std::size_t from = server().journal().size();
    for (int tab : {1, 2, 3, 4, 1}) select(*page->kLineTypeControl, tab, *page);
    EXPECT_EQ(periodsSince(from), (std::vector<std::string>{"100", "101", "102", "60"}));
    const double width = page->kLineTypeControl->bounds().width();
    tapIn(*page->kLineTypeControl, {width - 4, 4});
    ASSERT_TRUE(waitIdle(*page));
    tapIn(*page->kLineTypeControl, {width - 4, 4});
    settle();
    ASSERT_TRUE(page->typePopoverController()->isVisible());
    page->didSelectPeriodRow(1);
    ASSERT_TRUE(waitIdle(*page));
    settle();
    EXPECT_NE(last(kServiceCandleStick).find("reqPeriod: 30"), std::string::npos);

    // Minute tab: a tick asks for the minute line, then the quote.
    select(*page->kLineTypeControl, 0, *page);
    from = server().journal().size();
    tickAndWait(*page);
    EXPECT_EQ(servicesSince(from), (std::multiset<std::int32_t>{kServiceMinuteLine, kServiceDynaValueData}));

    // Information tabs: news of the two other tabs, then the assessment.
    const auto news = count(kServiceStockNews), assessments = count(kServiceAssessStock);
    for (int tab : {1, 2, 3}) select(*page->infoTypeControl, tab, *page);
    EXPECT_EQ(count(kServiceStockNews), news + 2);
    EXPECT_EQ(count(kServiceAssessStock), assessments + 1);
    EXPECT_EQ(page->assessArrayDataSource()->items().size(), 6u);
    select(*page->infoTypeControl, 0, *page);

    // Pull-to-refresh asks again and ends.
    from = server().journal().size();
    page->refreshHeader()->beginRefreshing();
    ASSERT_TRUE(waitIdle(*page));
    settle();
    EXPECT_FALSE(page->refreshHeader()->isRefreshing());
    EXPECT_FALSE(servicesSince(from).empty());

    // Landscape from the day tab: MACD, the week, volume again; then closed.
    select(*page->kLineTypeControl, 1, *page);
    auto landscape = std::dynamic_pointer_cast<KLineDetailViewController>(page->prepareLandscape());
    ASSERT_TRUE(landscape);
    page->present(landscape, false);
    settle(std::chrono::milliseconds(400));
    ASSERT_TRUE(landscape->didStartDrawing());
    // The screen at the root of the page's tree presents it.
    ViewController* presenter = landscape->presentingViewController();
    ASSERT_TRUE(presenter);
    ASSERT_EQ(presenter->presentedViewController(), landscape);
    auto& chart = *landscape->candleDetailView;
    auto labelOf = [&](const std::string& text) {
        for (const auto& label : landscape->typeArray())
            if (label->text() == text) return label;
        return std::shared_ptr<Label>();
    };
    ASSERT_TRUE(waitFor([&] { MainLoop::shared().drain(); return landscape->detailViewModel()->kDaylineData() != nullptr; }));
    landscape->tapLabel(*labelOf("MACD"));
    ASSERT_TRUE(waitFor([&] { MainLoop::shared().drain(); return chart.indicatorType() == 2; }));
    EXPECT_NE(last(kServiceIndicator).find("cycle: 100"), std::string::npos);
    landscape->kLineTypeControl->setSelectedSegmentIndex(2);
    ASSERT_TRUE(waitFor([&] { return last(kServiceIndicator).find("cycle: 101") != std::string::npos; }));
    ASSERT_TRUE(waitFor([&] { MainLoop::shared().drain(); return !landscape->isLoadingShown(); }));
    landscape->tapLabel(*labelOf("成交量"));
    EXPECT_EQ(chart.indicatorType(), 1);
    landscape->closeDetailView();
    settle();
    EXPECT_FALSE(presenter->presentedViewController());
    EXPECT_FALSE(landscape->view()->window()) << "the landscape left the window";

    // Both buttons: the watchlist adds once; the alert button opens the editor.
    const auto adds = count(kServiceOptionalStockAdd);
    page->onOptionButton();
    ASSERT_TRUE(waitFor([&] { MainLoop::shared().drain(); return page->optionBtn()->isEnabled(); }));
    EXPECT_EQ(count(kServiceOptionalStockAdd), adds + 1);
    EXPECT_EQ(page->optionBtn()->tag(), 1);
    settle(std::chrono::seconds(3));
    page->onWarnButton();
    settle();
    EXPECT_TRUE(std::dynamic_pointer_cast<WarnSettingViewController>(navigation->viewControllers().back()));
    navigation->popTo(pager.get(), false);
    settle();
    // Covered and back: the minute tab. The day tab then follows the swipes.
    EXPECT_EQ(page->kLineTypeControl->selectedSegmentIndex(), 0);
    select(*page->kLineTypeControl, 1, *page);

    // Swipes: the Shenzhen stock, an abandoned swipe, the index with its main indices, the sector
    // sorted by price, and round to the first again.
    auto shownId = [&] { return pager->currentPage()->model()->goodsId(); };
    drag(280, 40);
    EXPECT_EQ(shownId(), 1000001u);
    EXPECT_NE(last(kServiceCandleStick).find("goodsId: 1000001"), std::string::npos);
    drag(280, 220);
    EXPECT_EQ(shownId(), 1000001u);
    drag(280, 40);
    ASSERT_EQ(shownId(), 1u);
    ASSERT_TRUE(waitIdle(*pager->currentPage()));  // what the swipe asked for has come
    from = server().journal().size();
    tickAndWait(*pager->currentPage());
    EXPECT_EQ(servicesSince(from), std::multiset<std::int32_t>{kServiceDynaValueData});
    EXPECT_FALSE(pager->currentPage()->bkArrayDataSource()->items().empty());
    drag(280, 40);
    ASSERT_EQ(shownId(), sector);
    auto sectorPage = pager->currentPage();
    ASSERT_TRUE(sectorPage->sortHelper());
    sectorPage->sortHelper()->doNormalSort(*sectorPage->sortHelper()->titleArray()[1]);
    ASSERT_TRUE(waitIdle(*sectorPage));
    EXPECT_NE(last(kServiceDynaValueData).find("sortField: 4"), std::string::npos);
    drag(280, 40);
    EXPECT_EQ(shownId(), 600000u);
    const auto lastest = Preferences::standard().value("lastestGoods");
    ASSERT_TRUE(lastest);
    EXPECT_EQ((*lastest)["goodsId"], 600000);

    navigation->popTo(root.get(), false);
    settle();
    const auto history = StandardUserDefaultsManager::sharedStandardUserDefaultsManager().getViewedGoodsIds();
    ASSERT_TRUE(history);
    for (std::uint32_t id : {600000u, 1000001u, 1u, sector}) EXPECT_NE(std::find(history->begin(), history->end(), Value(id)), history->end()) << id;
}

// The landscape chart opened as the user opens it, by a tap on the day chart that slides it up over
// the page: once it has turned, its indicator column runs along the right edge, beside the candles.
TEST_F(DetailPageTest, LandscapeFromATapOnTheChartHasItsIndicatorsAtTheRightEdge) {
    for (const auto& profile : test::kScreens) {
        SCOPED_TRACE(profile.name);
        showRoot(profile);
        auto page = openPage({600000});
        ASSERT_TRUE(page);
        select(*page->kLineTypeControl, 1, *page);  // the day chart
        View& chart = *page->candleView;
        ASSERT_FALSE(chart.isHidden());
        test::TouchDriver(*window).tap(chart);
        auto landscape = std::dynamic_pointer_cast<KLineDetailViewController>(navigation->presentedViewController());
        ASSERT_TRUE(landscape);
        for (int step = 0; step < 20; ++step) settle(std::chrono::milliseconds(50));
        ASSERT_TRUE(landscape->didStartDrawing());
        const Rect root = landscape->view()->bounds();
        ASSERT_GT(root.width(), root.height());  // turned
        const Rect column = landscape->typeView()->frame();
        EXPECT_NEAR(column.maxX(), root.width() - scaledSize(11), 0.01);
        EXPECT_GE(column.x(), landscape->candleDetailView->frame().maxX());
        landscape->closeDetailView();
        settle();
        pager.reset();
    }
}

// A member whose watchlist load is refused at the login opens the page of a stock it watches: the
// watchlist button claims neither state while the watchlist is not known (no title, no image, a tap
// sends nothing), the page asks for the watchlist again when it shows and when pulled, and once a
// load answers the button says "删除自选".
TEST_F(DetailPageTest, TheWatchlistButtonSaysNothingUntilTheMembersWatchlistIsKnown) {
    auto& store = OptionalStockManager::sharedOptionalStockManager();
    auto& accounts = UserAccountManager::sharedUserAccountManager();
    auto quiet = [&] {
        return waitFor([&] {
            MainLoop::shared().drain();
            return !store.viewModel()->hasRequestsInFlight();
        });
    };
    // The member watches 600000: the server holds it.
    loginMember();
    ASSERT_TRUE(quiet());
    bool added = false;
    store.addOptionalStock(goods(600000)).subscribe([&](const std::string&) { added = true; }, [](const Error&) {});
    ASSERT_TRUE(waitFor([&] { MainLoop::shared().drain(); return added; }));
    accounts.logout();
    ASSERT_TRUE(quiet());

    // Logged in again, the load refused.
    server().faults().set(kServiceOptionalStocks, server::Fault{.refuse = true});
    loginMember();
    ASSERT_TRUE(quiet());
    ASSERT_TRUE(store.viewModel()->lastLoadFailed());

    const auto loads = count(kServiceOptionalStocks);
    auto page = openPage({600000});
    ASSERT_TRUE(page);
    ASSERT_TRUE(quiet());
    EXPECT_EQ(count(kServiceOptionalStocks), loads + 1) << "the page asks for the watchlist when it shows";
    auto& button = *page->optionBtn();
    // Whether anything but the bar's background is drawn over the button's half of the bar (the
    // divider at its left edge left out).
    auto inked = [&] {
        const Bitmap& shot = window->render();
        const Rect area = button.convertRect(button.bounds(), nullptr);
        const Color ground = B3Color();
        for (double y = area.minY() + 1; y < area.maxY() - 1; y += 0.5)
            for (double x = area.minX() + 2; x < area.maxX() - 1; x += 0.5) {
                const Color c = shot.colorAt({x, y});
                if (std::abs(c.r - ground.r) + std::abs(c.g - ground.g) + std::abs(c.b - ground.b) > 0.15) return true;
            }
        return false;
    };
    test::TouchDriver finger(*window);
    auto expectNothingClaimed = [&](const char* when) {
        EXPECT_EQ(button.currentTitle(), "") << when;
        EXPECT_FALSE(button.currentImage()) << when;
        EXPECT_FALSE(inked()) << when;
        const auto adds = count(kServiceOptionalStockAdd), deletes = count(kServiceOptionalStockDelete);
        finger.tap(button);
        ASSERT_TRUE(quiet());
        EXPECT_EQ(count(kServiceOptionalStockAdd), adds) << when;
        EXPECT_EQ(count(kServiceOptionalStockDelete), deletes) << when;
        EXPECT_FALSE(test::loadingHub(*window)) << when;
    };
    expectNothingClaimed("the page's load refused");

    // Pulled, with the load held: asked again, and still nothing claimed while it is out.
    server().faults().set(kServiceOptionalStocks, server::Fault{.hold = true});
    const Point from = page->stockView->convertPointToWindow(page->stockView->bounds().center());
    finger.drag(from, {from.x, from.y + 200});
    ASSERT_TRUE(waitFor([&] { MainLoop::shared().drain(); return count(kServiceOptionalStocks) == loads + 2; }))
        << "the pull asks for the watchlist";
    settle();
    EXPECT_EQ(button.currentTitle(), "");
    EXPECT_FALSE(inked());

    server().faults().clearAll();
    ASSERT_TRUE(quiet());
    settle();
    EXPECT_EQ(button.currentTitle(), "删除自选");
    EXPECT_EQ(button.tag(), 1);
    EXPECT_TRUE(inked());
    finger.tap(button);
    ASSERT_TRUE(waitFor([&] { MainLoop::shared().drain(); return button.isEnabled() && toast() == std::optional<std::string>("删除自选成功"); }));
    EXPECT_EQ(button.currentTitle(), "添加自选");
    EXPECT_FALSE(store.isExistInAllOptionalStocks(goods(600000), "所有自选"));
    settle(std::chrono::seconds(3));
}

// A stock page open while its user logs in from it, logs out and in again: the watchlist button
// shows whether the stock is in the watchlist of the login in force, whenever that login's lists
// come, and a change answered for a login that has gone since leaves it so.
TEST_F(DetailPageTest, TheWatchlistButtonFollowsTheLoginInForce) {
    const char* source = std::getenv("ZT_SOURCE_DIR");
    ASSERT_TRUE(source);
    server().users().seedFile(std::filesystem::path(source) / "server" / "demo-accounts.json");
    auto page = openPage({600000});
    ASSERT_TRUE(page);
    test::TouchDriver finger(*window);
    auto& button = *page->optionBtn();
    auto& store = OptionalStockManager::sharedOptionalStockManager();
    auto& accounts = UserAccountManager::sharedUserAccountManager();
    // The button's title, and its state to match (none while the login's watchlist is not known).
    auto shown = [&] {
        const std::string title = button.currentTitle();
        EXPECT_EQ(button.tag(), title == "删除自选" ? 1 : title == "添加自选" ? 0 : -1) << title;
        return title;
    };
    // Waits until nothing of the watchlist's is out and the page is at rest.
    auto settled = [&] {
        EXPECT_TRUE(waitFor([&] {
            MainLoop::shared().drain();
            return !store.viewModel()->hasRequestsInFlight() && button.isEnabled();
        }));
        settle(std::chrono::seconds(3));  // the toast goes
    };
    auto tapButton = [&] {
        finger.tap(button);
        settled();
    };
    auto logOut = [&] {
        accounts.logout();
        settled();
    };
    // `act` with the service's answers held until release(); back once its request is out.
    auto holding = [&](std::int32_t service, const std::function<void()>& act) {
        server().faults().set(service, server::Fault{.hold = true});
        const auto before = count(service);
        act();
        ASSERT_TRUE(waitFor([&] { return count(service) > before; }));
        MainLoop::shared().drain();
    };
    auto release = [&] {
        server().faults().clearAll();
        settled();
    };
    // The member logs in from the page's alert prompt, and the login screen goes back to the page.
    auto logInFromThePage = [&] {
        finger.tap(*page->warnButton());
        finger.settle();
        ASSERT_TRUE(page->loginAlert());
        finger.tap(page->loginAlert()->buttonAtIndex(page->loginAlert()->cancelButtonIndex()));
        finger.settle();
        auto login = std::dynamic_pointer_cast<LoginViewController>(navigation->viewControllers().back());
        ASSERT_TRUE(login);
        // The screen offers the name of the last login.
        if (login->userNameTextField->text().empty()) {
            finger.tap(*login->userNameTextField);
            finger.type("13800138000");
        }
        ASSERT_EQ(login->userNameTextField->text(), "13800138000");
        finger.tap(*login->passwordTextField);
        finger.type("abc123");
        finger.tap(*login->loginButton);
        ASSERT_TRUE(waitFor([&] {
            MainLoop::shared().drain();
            return accounts.didLogin() && navigation->viewControllers().back() == pager;
        })) << toast().value_or("no toast");
        finger.settle();
    };

    // A guest watches the stock on the device.
    ASSERT_EQ(shown(), "添加自选");
    tapButton();
    ASSERT_EQ(shown(), "删除自选");

    // The member's watchlist is empty.
    ASSERT_NO_FATAL_FAILURE(logInFromThePage());
    settled();
    EXPECT_EQ(shown(), "添加自选") << "the guest's watchlist on the member's page";
    tapButton();
    ASSERT_EQ(shown(), "删除自选");

    // Out: the guest's list on the device holds it still; the guest takes it out.
    logOut();
    EXPECT_EQ(shown(), "删除自选");
    tapButton();
    ASSERT_EQ(shown(), "添加自选");

    // In again, the member's load held: nothing claimed while the member's watchlist is not known,
    // then the stock.
    ASSERT_NO_FATAL_FAILURE(holding(kServiceOptionalStocks, logInFromThePage));
    EXPECT_EQ(shown(), "");
    release();
    EXPECT_EQ(shown(), "删除自选") << "the member's watchlist came without the page";

    // Out again: the guest's list, without it.
    logOut();
    EXPECT_EQ(shown(), "添加自选") << "the member's watchlist on the guest's page";

    // The member takes it out, then adds it with the answer held, and logs out before it comes:
    // the answer is the member's, the page the guest's.
    ASSERT_NO_FATAL_FAILURE(logInFromThePage());
    settled();
    ASSERT_EQ(shown(), "删除自选");
    tapButton();
    ASSERT_EQ(shown(), "添加自选");
    ASSERT_NO_FATAL_FAILURE(holding(kServiceOptionalStockAdd, [&] { finger.tap(button); }));
    accounts.logout();
    MainLoop::shared().drain();
    release();
    EXPECT_EQ(shown(), "添加自选") << "the member's answer on the guest's page";
    EXPECT_FALSE(store.isExistInAllOptionalStocks(goods(600000), "所有自选"));
}

}  // namespace
}  // namespace zt
