// A chart tab chosen under a finger while another period's candles are on their way (the server
// holds them back): once they land, the tab chosen shows its own candles, on the detail page and on
// the landscape screen, on every screen class.

#include "DetailTestSupport.h"
#include "../ui/TouchDriver.h"

#include "charts/KLineModel.h"
#include "detail/KLineDetailViewController.h"
#include "foundation/Preferences.h"
#include "graphics/Bitmap.h"
#include "server/FaultSwitches.h"
#include "ui/ColorCustom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>

namespace zt {
namespace {

class ChartTabCrossingTest : public test::DetailTest, public ::testing::WithParamInterface<int> {
protected:
    // The page of 600000 as a list opens it, idle on its minute tab.
    GoodsDetailDataViewControllerPtr openPage() {
        auto page = openIdlePage(test::kScreens[GetParam()], pager);
        if (!page) return nullptr;
        settle();
        return page;
    }
    void tapSegment(SegmentedControl& control, int segment) {
        window->layoutIfNeeded();
        test::TouchDriver(*window).tap(control.convertPointToWindow(control.segmentRect(segment).center()));
    }
    // Candle replies are held until the test lets them go (clearAll).
    void holdCandles() { server().faults().set(kServiceCandleStick, server::Fault{.hold = true}); }
    // The page opened, then `segment`'s tab tapped while the server holds candles back: that
    // period's candles are out. `candlesAskedBefore` counts the candle requests before the tap.
    GoodsDetailDataViewControllerPtr openPageWithCandlesOut(int segment) {
        auto page = openPage();
        if (!page) return nullptr;
        candlesAskedBefore = requestsOf(kServiceCandleStick).size();
        holdCandles();
        tapSegment(*page->kLineTypeControl, segment);
        if (!page->detailViewModel()->loadCandleStickCommand().isExecuting()) {
            ADD_FAILURE() << "the tapped tab asked for no candles";
            return nullptr;
        }
        return page;
    }
    // The page opened, its day tab tapped, then the landscape opened by a tap on the day chart and
    // settled on the day candles; `pageOut` keeps the page under it.
    std::shared_ptr<KLineDetailViewController> openLandscapeOnTheDay(GoodsDetailDataViewControllerPtr& pageOut) {
        pageOut = openPage();
        if (!pageOut) return nullptr;
        tapSegment(*pageOut->kLineTypeControl, 1);
        if (!waitIdle(*pageOut)) return nullptr;
        settle();
        auto landscape = tapIntoLandscape(*pageOut);
        if (!landscape) return nullptr;
        auto& vm = *landscape->detailViewModel();
        const bool shown = waitFor([&] {
            MainLoop::shared().drain();
            return !vm.loadCandleStickCommand().isExecuting() && !vm.loadPLRCommand().isExecuting() &&
                   !vm.loadMinuteLineCommand().isExecuting() && !vm.loadDynamicStockCommand().isExecuting() &&
                   landscape->candleDetailView->currentModel();
        });
        test::TouchDriver(*window).settle();
        if (!shown || landscape->candleDetailView->currentModel() != vm.kDaylineData()) {
            ADD_FAILURE() << "the landscape did not settle on the day candles";
            return nullptr;
        }
        return landscape;
    }
    std::vector<std::string> candleRequestsSince(std::size_t from) {
        auto all = requestsOf(kServiceCandleStick);
        return {all.begin() + static_cast<long>(std::min(from, all.size())), all.end()};
    }
    // Whether a request's text asks for `period` (and not a longer number that begins with it).
    static bool asks(const std::string& body, int period) {
        const std::string field = "reqPeriod: " + std::to_string(period);
        const auto at = body.find(field);
        return at != std::string::npos && (at + field.size() == body.size() || !std::isdigit(static_cast<unsigned char>(body[at + field.size()])));
    }

    std::shared_ptr<GoodsDetailPageViewController> pager;
    std::size_t candlesAskedBefore = 0;
};

// Day tapped, then week while the day's candles are held: the week tab shows week candles.
TEST_P(ChartTabCrossingTest, AWeekTabTappedWhileTheDayIsOutShowsTheWeek) {
    auto page = openPageWithCandlesOut(1);
    ASSERT_TRUE(page);
    auto& vm = *page->detailViewModel();
    const auto before = candlesAskedBefore;
    tapSegment(*page->kLineTypeControl, 2);
    EXPECT_EQ(page->kLineTypeControl->selectedSegmentIndex(), 2);
    server().faults().clearAll();

    ASSERT_TRUE(waitFor([&] {
        MainLoop::shared().drain();
        return vm.kWeeklineData() && page->candleView->currentModel() == vm.kWeeklineData();
    })) << "the week tab stayed empty; asked " << candleRequestsSince(before).size() << ", period " << vm.reqPeriod() << ", reply period "
        << vm.candleReplyPeriod() << ", day " << bool(vm.kDaylineData()) << ", busy " << vm.loadCandleStickCommand().isExecuting()
        << ", tab " << page->kLineTypeControl->selectedSegmentIndex();
    ASSERT_TRUE(waitIdle(*page));
    settle();
    EXPECT_EQ(page->kLineTypeControl->selectedSegmentIndex(), 2);
    EXPECT_FALSE(vm.kWeeklineData()->data().empty());
    // The day's candles are kept, not drawn; one request each.
    EXPECT_TRUE(vm.kDaylineData());
    const auto asked = candleRequestsSince(before);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asks(asked[0], 100)) << asked[0];
    EXPECT_TRUE(asks(asked[1], 101)) << asked[1];
    // Buy/sell points of the period shown came after the week's candles.
    auto plr = requestsOf(kServicePlr);
    ASSERT_FALSE(plr.empty());
    EXPECT_TRUE(asks(plr.back(), 101)) << plr.back();
}

// 60 minutes tapped, then 30 picked from the list while the 60-minute candles are held: the 60-minute
// reply, which lands in the slot the minute periods share, is not drawn as 30 minutes; the 30-minute
// candles are asked for and drawn.
TEST_P(ChartTabCrossingTest, AMinutePeriodPickedWhileAnotherIsOutShowsItsOwnCandles) {
    auto page = openPageWithCandlesOut(4);
    ASSERT_TRUE(page);
    auto& vm = *page->detailViewModel();
    const auto before = candlesAskedBefore;
    tapSegment(*page->kLineTypeControl, 4);  // the list drops down
    test::TouchDriver(*window).settle();
    ASSERT_TRUE(page->typePopoverController()->isVisible());
    auto list = page->typeContentViewController()->tableView();
    auto row = list->cellForRow({0, 1});
    ASSERT_TRUE(row);
    test::TouchDriver(*window).tap(*row);
    EXPECT_EQ(page->kLineTypeControl->titleForSegment(4), "30分钟▽");
    server().faults().clearAll();

    ASSERT_TRUE(waitFor([&] {
        MainLoop::shared().drain();
        return candleRequestsSince(before).size() == 2 && !vm.loadCandleStickCommand().isExecuting() &&
               page->candleView->currentModel() == vm.kHourLineData();
    })) << "30 minutes never asked for";
    ASSERT_TRUE(waitIdle(*page));
    settle();
    const auto asked = candleRequestsSince(before);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asks(asked[0], 60)) << asked[0];
    EXPECT_TRUE(asks(asked[1], 30)) << asked[1];
    EXPECT_EQ(page->candleView->currentModel(), vm.kHourLineData());
    EXPECT_EQ(vm.candleReplyPeriod(), 30u);
}

// The landscape screen, opened by a tap on the day chart: week tapped, then month while the week's
// candles are held; the month shows and the loading overlay goes.
TEST_P(ChartTabCrossingTest, TheLandscapeShowsTheSegmentTappedWhileAnotherWasOut) {
    GoodsDetailDataViewControllerPtr page;
    auto landscape = openLandscapeOnTheDay(page);
    ASSERT_TRUE(landscape);
    test::TouchDriver finger(*window);
    auto& vm = *landscape->detailViewModel();
    auto idle = [&] {
        MainLoop::shared().drain();
        return !vm.loadCandleStickCommand().isExecuting() && !vm.loadPLRCommand().isExecuting() &&
               !vm.loadDynamicStockCommand().isExecuting() && landscape->candleDetailView->currentModel();
    };

    const auto before = requestsOf(kServiceCandleStick).size();
    holdCandles();
    tapSegment(*landscape->kLineTypeControl, 2);
    ASSERT_TRUE(vm.loadCandleStickCommand().isExecuting());
    tapSegment(*landscape->kLineTypeControl, 3);
    EXPECT_EQ(landscape->kLineTypeControl->selectedSegmentIndex(), 3);
    server().faults().clearAll();

    ASSERT_TRUE(waitFor([&] { return idle() && vm.kMonthlineData() && landscape->candleDetailView->currentModel() == vm.kMonthlineData(); }))
        << "the month segment stayed empty";
    finger.settle();
    EXPECT_FALSE(landscape->isLoadingShown());
    EXPECT_TRUE(vm.kWeeklineData());  // kept, not drawn
    const auto asked = candleRequestsSince(before);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asks(asked[0], 101)) << asked[0];
    EXPECT_TRUE(asks(asked[1], 102)) << asked[1];
    landscape->closeDetailView();
    settle();
}

// The landscape on 30-minute candles; 15 minutes tapped and its candles refused, so the 30-minute
// candles stay; then an indicator chosen under the finger: its 15-minute lines never land on the
// 30-minute candles shown.
TEST_P(ChartTabCrossingTest, AMinutePeriodsIndicatorIsNeverDrawnOnAnotherPeriodsCandles) {
    GoodsDetailDataViewControllerPtr page;
    auto landscape = openLandscapeOnTheDay(page);
    ASSERT_TRUE(landscape);
    auto& vm = *landscape->detailViewModel();
    auto& chart = *landscape->candleDetailView;
    tapSegment(*landscape->kLineTypeControl, 5);
    ASSERT_TRUE(waitFor([&] {
        MainLoop::shared().drain();
        return !vm.loadCandleStickCommand().isExecuting() && !vm.loadPLRCommand().isExecuting() && vm.candleReplyPeriod() == 30 &&
               chart.currentModel() == vm.kHourLineData();
    }));
    const auto thirty = chart.currentModel();
    ASSERT_FALSE(thirty->indicatorArray());

    const auto candlesBefore = requestsOf(kServiceCandleStick).size();
    server().faults().set(kServiceCandleStick, server::Fault{.refuse = true});
    tapSegment(*landscape->kLineTypeControl, 6);
    ASSERT_TRUE(waitFor([&] {
        MainLoop::shared().drain();
        return requestsOf(kServiceCandleStick).size() > candlesBefore && !vm.loadCandleStickCommand().isExecuting();
    }));
    server().faults().clearAll();
    ASSERT_EQ(vm.reqPeriod(), 15u);

    const auto indicatorsBefore = requestsOf(kServiceIndicator).size();
    auto& labels = landscape->typeArray();
    auto kdj = std::find_if(labels.begin(), labels.end(), [](const auto& l) { return l->text() == "KDJ"; });
    ASSERT_NE(kdj, labels.end());
    test::TouchDriver(*window).tap(**kdj);
    ASSERT_TRUE(waitFor([&] { return requestsOf(kServiceIndicator).size() > indicatorsBefore; }));
    const std::string sent = requestsOf(kServiceIndicator).back();
    EXPECT_NE(sent.find("cycle: 15"), std::string::npos) << sent;
    // The indicator's end takes the loading overlay away.
    ASSERT_TRUE(waitFor([&] {
        MainLoop::shared().drain();
        return !landscape->isLoadingShown();
    }));
    test::TouchDriver(*window).settle();
    EXPECT_EQ(chart.currentModel(), thirty);
    EXPECT_FALSE(thirty->indicatorArray()) << "15-minute lines on the 30-minute candles";
    EXPECT_NE(chart.indicatorType(), 3) << "the chart shows the 15-minute indicator over the 30-minute candles";
    landscape->closeDetailView();
    settle();
}

// The landscape's lit indicator label is the one whose lines the chart draws: a choice lights once
// its lines are drawn, not while they are held, and not when its reply comes for candles the chart
// no longer shows (15 minutes chosen, its candles refused: the 30-minute ones stay).
TEST_P(ChartTabCrossingTest, TheLitIndicatorLabelIsTheOneWhoseLinesAreDrawn) {
    GoodsDetailDataViewControllerPtr page;
    auto landscape = openLandscapeOnTheDay(page);
    ASSERT_TRUE(landscape);
    auto& vm = *landscape->detailViewModel();
    auto& chart = *landscape->candleDetailView;
    test::TouchDriver finger(*window);
    // The labels the window shows in the lit colour.
    auto lit = [&] {
        const Bitmap& shot = window->render();
        const Color ink = C4ColorNew();
        std::vector<std::string> texts;
        for (const auto& label : landscape->typeArray()) {
            std::size_t inked = 0;
            const Rect b = label->bounds();
            for (double y = b.minY(); y < b.maxY(); y += 0.5)
                for (double x = b.minX(); x < b.maxX(); x += 0.5) {
                    const Color c = shot.colorAt(label->convertPointToWindow({x, y}));
                    inked += std::abs(c.r - ink.r) + std::abs(c.g - ink.g) + std::abs(c.b - ink.b) < 0.08;
                }
            if (inked > 3) texts.push_back(label->text());
        }
        return texts;
    };
    using Texts = std::vector<std::string>;
    auto tapLabel = [&](const std::string& text) {
        const auto& labels = landscape->typeArray();
        auto found = std::find_if(labels.begin(), labels.end(), [&](const auto& l) { return l->text() == text; });
        ASSERT_NE(found, labels.end());
        finger.tap(**found);
    };
    auto indicatorsAsked = [&] { return requestsOf(kServiceIndicator).size(); };
    auto drawnAndAtRest = [&](std::int64_t type) {
        return waitFor([&] {
            MainLoop::shared().drain();
            return !landscape->isLoadingShown() && chart.indicatorType() == type && !vm.loadCandleStickCommand().isExecuting() &&
                   !vm.loadPLRCommand().isExecuting();
        });
    };
    ASSERT_EQ(lit(), Texts{"成交量"});

    // MACD's lines held: the volume is drawn, and lit, until they come.
    server().faults().set(kServiceIndicator, server::Fault{.hold = true});
    auto asked = indicatorsAsked();
    ASSERT_NO_FATAL_FAILURE(tapLabel("MACD"));
    ASSERT_TRUE(waitFor([&] { return indicatorsAsked() > asked; }));
    MainLoop::shared().drain();
    EXPECT_EQ(chart.indicatorType(), 1);
    EXPECT_EQ(lit(), Texts{"成交量"}) << "lit before its lines were drawn";
    server().faults().clearAll();
    ASSERT_TRUE(drawnAndAtRest(2));
    EXPECT_EQ(lit(), Texts{"MACD"});

    // 30 minutes: MACD follows the candles.
    tapSegment(*landscape->kLineTypeControl, 5);
    ASSERT_TRUE(waitFor([&] {
        MainLoop::shared().drain();
        return vm.candleReplyPeriod() == 30 && chart.currentModel() == vm.kHourLineData() && vm.kHourLineData()->typeIdx() == 2;
    }));
    ASSERT_TRUE(drawnAndAtRest(2));
    EXPECT_EQ(lit(), Texts{"MACD"});

    // 15 minutes refused: the 30-minute candles stay with their MACD; KDJ's 15-minute lines have
    // nothing to go on.
    server().faults().set(kServiceCandleStick, server::Fault{.refuse = true});
    const auto candles = requestsOf(kServiceCandleStick).size();
    tapSegment(*landscape->kLineTypeControl, 6);
    ASSERT_TRUE(waitFor([&] {
        MainLoop::shared().drain();
        return requestsOf(kServiceCandleStick).size() > candles && !vm.loadCandleStickCommand().isExecuting();
    }));
    server().faults().clearAll();
    asked = indicatorsAsked();
    ASSERT_NO_FATAL_FAILURE(tapLabel("KDJ"));
    ASSERT_TRUE(waitFor([&] { return indicatorsAsked() > asked; }));
    ASSERT_TRUE(drawnAndAtRest(2));
    EXPECT_EQ(chart.currentModel(), vm.kHourLineData());
    EXPECT_EQ(lit(), Texts{"MACD"}) << "KDJ lit over MACD's lines";
    landscape->closeDetailView();
    settle();
}

// The day's candles held, then refused or answered, while the finger chooses on: every way the
// wait can end for the tab chosen meanwhile.
enum class Then {
    Nothing,    // the week stays chosen
    MinuteTab,  // the user leaves for the minute tab before the day's reply
    DayAgain,   // back to the tab whose candles are out
    Landscape,  // the landscape, opened over the page on the same security, asks its own week; the
                // day's reply ends while it covers the page; then it is closed (the page comes back on
                // its minute tab, as after any screen over it)
};
struct PageCrossing {
    const char* name;
    bool refused;             // the day's reply fails (else it lands)
    Then then;
    int tab;                  // the tab selected at the end
    std::vector<int> asked;   // the candle periods asked for since the day tab's tap, in any order
};

class PageCrossingTest : public ChartTabCrossingTest {};

TEST_P(PageCrossingTest, TheTabChosenWhileTheDayIsOutGetsItsCandlesWhicheverWayTheDayEnds) {
    const PageCrossing cases[] = {
        {"refused", true, Then::Nothing, 2, {100, 101}},
        {"refused, then the minute tab", true, Then::MinuteTab, 0, {100}},
        {"answered, then the day again", false, Then::DayAgain, 1, {100}},
        {"refused, the landscape meanwhile", true, Then::Landscape, 0, {100, 101, 101}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = openPage();
        ASSERT_TRUE(page);
        auto& vm = *page->detailViewModel();
        const auto before = requestsOf(kServiceCandleStick).size();
        server().faults().set(kServiceCandleStick, server::Fault{.hold = true, .refuse = c.refused});
        tapSegment(*page->kLineTypeControl, 1);
        // Only the day's request is held, until the finger has gone on.
        ASSERT_TRUE(waitFor([&] { return server().faults().heldCount(kServiceCandleStick) == 1; }));
        server().faults().setKeepingHeld(kServiceCandleStick, server::Fault{});
        tapSegment(*page->kLineTypeControl, 2);
        ASSERT_TRUE(vm.loadCandleStickCommand().isExecuting()) << "the day's candles came before the week was chosen";
        switch (c.then) {
        case Then::Nothing: break;
        case Then::MinuteTab: tapSegment(*page->kLineTypeControl, 0); break;
        case Then::DayAgain: tapSegment(*page->kLineTypeControl, 1); break;
        case Then::Landscape: {
            auto landscape = tapIntoLandscape(*page);
            ASSERT_TRUE(landscape);
            server().faults().clearAll();  // the day's answer goes
            auto& other = *landscape->detailViewModel();
            ASSERT_TRUE(waitFor([&] {
                MainLoop::shared().drain();
                return !other.loadCandleStickCommand().isExecuting() && landscape->candleDetailView->currentModel() == other.kWeeklineData() &&
                       other.kWeeklineData();
            }));
            // The page, covered, still gets the week it wanted once its day failed.
            ASSERT_TRUE(waitFor([&] {
                MainLoop::shared().drain();
                return !vm.loadCandleStickCommand().isExecuting() && vm.kWeeklineData() && page->candleView->currentModel() == vm.kWeeklineData();
            })) << "the covered page never asked for its week";
            test::TouchDriver finger(*window);
            finger.tap(*landscape->closeButton);
            finger.settle();
            ASSERT_FALSE(navigation->presentedViewController());
            break;
        }
        }
        server().faults().clearAll();  // the day's answer goes, where it has not yet
        const std::uint32_t period = c.tab == 0 ? DetailPeriod::kMinute : DetailPeriod::kDay + static_cast<std::uint32_t>(c.tab - 1);
        ASSERT_TRUE(waitFor([&] {
            MainLoop::shared().drain();
            if (vm.loadCandleStickCommand().isExecuting() || vm.loadMinuteLineCommand().isExecuting()) return false;
            return c.tab == 0 || (vm.modelForPeriod(period) && page->candleView->currentModel() == vm.modelForPeriod(period));
        })) << "tab " << page->kLineTypeControl->selectedSegmentIndex() << " over an empty grid; asked " << candleRequestsSince(before).size();
        ASSERT_TRUE(waitIdle(*page));
        settle();
        EXPECT_EQ(page->kLineTypeControl->selectedSegmentIndex(), c.tab);
        EXPECT_EQ(page->minuteView->isHidden(), c.tab != 0);
        EXPECT_EQ(page->candleView->isHidden(), c.tab == 0);
        if (c.tab != 0) {
            EXPECT_FALSE(page->candleView->currentModel()->data().empty());
        }
        std::multiset<int> asked;
        for (const auto& body : candleRequestsSince(before))
            for (int p : {100, 101, 102}) asked.insert(asks(body, p) ? p : 0);
        asked.erase(0);
        EXPECT_EQ(asked, std::multiset<int>(c.asked.begin(), c.asked.end()));
        navigation->popTo(root.get(), false);
        pager.reset();
        settle();
    }
}

// The landscape on the day candles; the week's candles held, then refused, while the finger goes on.
enum class LandscapeThen {
    Nothing,  // the week stays chosen
    Month,    // the month chosen meanwhile
    Minute,   // the month, then the intraday chart, chosen meanwhile
    Close,    // the month chosen, then the screen closed
};
struct LandscapeCrossing {
    const char* name;
    LandscapeThen then;
    int segment;              // selected at the end
    std::vector<int> asked;   // candle periods asked for since the week's tap
};

TEST_P(PageCrossingTest, TheLandscapeEndsItsWaitWhicheverWayTheHeldCandlesFail) {
    const LandscapeCrossing cases[] = {
        {"alone", LandscapeThen::Nothing, 2, {101}},
        {"the month meanwhile", LandscapeThen::Month, 3, {101, 102}},
        {"the intraday chart meanwhile", LandscapeThen::Minute, 0, {101}},
        {"closed meanwhile", LandscapeThen::Close, -1, {101}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GoodsDetailDataViewControllerPtr page;
        auto landscape = openLandscapeOnTheDay(page);
        ASSERT_TRUE(landscape);
        test::TouchDriver finger(*window);
        std::weak_ptr<GoodsDetailDataViewModel> weakModel = landscape->detailViewModel();
        auto& vm = *landscape->detailViewModel();
        auto idle = [&] {
            MainLoop::shared().drain();
            return !vm.loadCandleStickCommand().isExecuting() && !vm.loadPLRCommand().isExecuting() &&
                   !vm.loadMinuteLineCommand().isExecuting() && !vm.loadDynamicStockCommand().isExecuting();
        };
        const auto dayModel = vm.kDaylineData();

        const auto before = requestsOf(kServiceCandleStick).size();
        server().faults().set(kServiceCandleStick, server::Fault{.hold = true, .refuse = true});
        tapSegment(*landscape->kLineTypeControl, 2);
        ASSERT_TRUE(waitFor([&] { return server().faults().heldCount(kServiceCandleStick) == 1; }));
        server().faults().setKeepingHeld(kServiceCandleStick, server::Fault{});
        ASSERT_TRUE(vm.loadCandleStickCommand().isExecuting());
        if (c.then != LandscapeThen::Nothing) tapSegment(*landscape->kLineTypeControl, 3);
        if (c.then == LandscapeThen::Minute) tapSegment(*landscape->kLineTypeControl, 0);
        if (c.then == LandscapeThen::Close) {
            finger.tap(*landscape->closeButton);
            finger.settle();
            EXPECT_FALSE(navigation->presentedViewController());
            landscape.reset();
            server().faults().clearAll();  // the week's refusal goes
            settle();
            // Gone with its screen: nothing it still wanted can be asked for.
            EXPECT_TRUE(weakModel.expired());
            EXPECT_EQ(page->candleView->currentModel(), page->detailViewModel()->kDaylineData()) << "the page's chart changed";
            EXPECT_FALSE(page->detailViewModel()->loadCandleStickCommand().isExecuting()) << "the page asked on the landscape's behalf";
            navigation->popTo(root.get(), false);
            pager.reset();
            settle();
            continue;
        }

        server().faults().clearAll();  // the week's refusal goes
        ASSERT_TRUE(waitFor([&] {
            if (!idle()) return false;
            if (c.segment == 0) return !landscape->isLoadingShown();
            const auto shown = c.segment == 2 ? dayModel : vm.kMonthlineData();
            return shown && landscape->candleDetailView->currentModel() == shown && !landscape->isLoadingShown();
        })) << "segment " << landscape->kLineTypeControl->selectedSegmentIndex() << ", spinner " << landscape->isLoadingShown()
            << ", asked " << candleRequestsSince(before).size();
        finger.settle();
        EXPECT_EQ(landscape->kLineTypeControl->selectedSegmentIndex(), c.segment);
        EXPECT_FALSE(landscape->isLoadingShown());
        EXPECT_EQ(landscape->minuteDetailView->isHidden(), c.segment != 0);
        std::multiset<int> asked;
        for (const auto& body : candleRequestsSince(before))
            for (int p : {100, 101, 102}) asked.insert(asks(body, p) ? p : 0);
        asked.erase(0);
        EXPECT_EQ(asked, std::multiset<int>(c.asked.begin(), c.asked.end()));
        landscape->closeDetailView();
        settle();
        navigation->popTo(root.get(), false);
        pager.reset();
        settle();
    }
}

// Buy/sell points of one period held while the finger chooses another, page and landscape: the
// chart shows the marks of the period it shows, never another's, whichever reply comes first and
// however the held one ends.
enum class PointsThen {
    Land,        // the held points land after the second period's candles
    Refuse,      // they fail after the second period's candles
    LandFirst,   // they land while the second period's candles are still held, which land after
    LeaveFirst,  // the intraday tab is chosen before they land; then the second period again
    Close,       // the landscape is closed before they land
};
struct PointsCrossing {
    const char* name;
    bool landscape;
    std::uint32_t first, second;  // the period whose points are held, the period chosen meanwhile
    PointsThen then;
};

class PointsCrossingTest : public ChartTabCrossingTest {
protected:
    // The bar times that `period`'s buy/sell points name, as the server gives them to a screen of
    // their own.
    std::set<std::string> pointTimes(std::uint32_t period) {
        auto vm = GoodsDetailDataViewModel::initWithModel(goods(600000));
        vm->setReqPeriod(period);
        std::set<std::string> times;
        for (auto* command : {&vm->loadCandleStickCommand(), &vm->loadPLRCommand()}) {
            command->execute();
            if (!waitFor([&] { MainLoop::shared().drain(); return !command->isExecuting(); })) return times;
        }
        auto model = vm->modelForPeriod(period);
        if (model && model->plrArray())
            for (const auto& point : *model->plrArray())
                if (point.bsFlag() == "1" || point.bsFlag() == "-1") times.insert(std::to_string(point.datetime()));
        return times;
    }
    // The times of the bars the chart shows that `times` name: where its marks belong.
    static std::set<std::string> shownOf(const CandleStickKLineView& chart, const std::set<std::string>& times) {
        std::set<std::string> shown;
        for (const auto& candle : chart.panes().candles)
            if (times.count(candle.row->text(kBarTime))) shown.insert(candle.row->text(kBarTime));
        return shown;
    }
    // The times of the bars the chart's marks stand on (each icon is centred over its bar).
    static std::set<std::string> marked(const CandleStickKLineView& chart) {
        std::set<std::string> bars;
        for (const auto& icon : chart.bsArray())
            for (const auto& candle : chart.panes().candles)
                if (std::abs(icon->frame().x() + 5 - candle.low.x) < 1e-6) bars.insert(candle.row->text(kBarTime));
        return bars;
    }
    std::vector<std::string> pointRequestsSince(std::size_t from) {
        auto all = requestsOf(kServicePlr);
        return {all.begin() + static_cast<long>(std::min(from, all.size())), all.end()};
    }
};

TEST_P(PointsCrossingTest, TheChartMarksThePointsOfThePeriodItShows) {
    const PointsCrossing cases[] = {
        {"60 minutes held, 30 picked, the 60's land", false, 60, 30, PointsThen::Land},
        {"60 minutes held, 30 picked, the 60's refused", false, 60, 30, PointsThen::Refuse},
        {"60 minutes held, 30 picked, the 60's land before the 30's candles", false, 60, 30, PointsThen::LandFirst},
        {"60 minutes held, 30 picked, the intraday tab before they land", false, 60, 30, PointsThen::LeaveFirst},
        {"the day held, the week tapped, the day's land", false, 100, 101, PointsThen::Land},
        {"the day held, the week tapped, the day's refused", false, 100, 101, PointsThen::Refuse},
        {"the day held, the week tapped, the day's land before the week's candles", false, 100, 101, PointsThen::LandFirst},
        {"the day held, the week tapped, the intraday tab before they land", false, 100, 101, PointsThen::LeaveFirst},
        {"landscape: 60 minutes held, 30 tapped, the 60's land", true, 60, 30, PointsThen::Land},
        {"landscape: 60 minutes held, 30 tapped, the 60's refused", true, 60, 30, PointsThen::Refuse},
        {"landscape: 60 minutes held, 30 tapped, the 60's land before the 30's candles", true, 60, 30, PointsThen::LandFirst},
        {"landscape: the month held, the week tapped, the month's land", true, 102, 101, PointsThen::Land},
        {"landscape: the month held, the week tapped, the intraday chart before they land", true, 102, 101, PointsThen::LeaveFirst},
        {"landscape: 60 minutes held, 30 tapped, the screen closed before they land", true, 60, 30, PointsThen::Close},
    };
    std::map<std::uint32_t, std::set<std::string>> times;
    for (std::uint32_t period : {60u, 30u, 100u, 101u, 102u}) times[period] = pointTimes(period);
    auto segmentOf = [](std::uint32_t period) {
        switch (period) {
        case 60: return 4;
        case 30: return 5;
        default: return static_cast<int>(period - 99);
        }
    };
    // One case, to its end or its first fatal failure; the next case starts over.
    auto run = [&](const PointsCrossing& c) {
        Preferences::standard().setValue("ShowOrHideBS", true);  // the user shows the marks
        GoodsDetailDataViewControllerPtr page;
        std::shared_ptr<KLineDetailViewController> landscape;
        if (c.landscape) {
            landscape = openLandscapeOnTheDay(page);
            ASSERT_TRUE(landscape);
        } else {
            page = openPage();
            ASSERT_TRUE(page);
        }
        auto& vm = c.landscape ? *landscape->detailViewModel() : *page->detailViewModel();
        auto& chart = c.landscape ? *landscape->candleDetailView : *page->candleView;
        auto& tabs = c.landscape ? *landscape->kLineTypeControl : *page->kLineTypeControl;
        // The finger chooses a period as the user does: the page's minute periods from its list.
        auto choose = [&](std::uint32_t period) {
            if (c.landscape || !DetailPeriod::isMinutePeriod(period) || tabs.selectedSegmentIndex() != 4) {
                tapSegment(tabs, c.landscape ? segmentOf(period) : std::min(segmentOf(period), 4));
                return;
            }
            tapSegment(tabs, 4);  // the list drops down
            test::TouchDriver(*window).settle();
            auto row = page->typeContentViewController()->tableView()->cellForRow({0, segmentOf(period) - 4});
            ASSERT_TRUE(row);
            test::TouchDriver(*window).tap(*row);
            test::TouchDriver(*window).settle();  // the list goes
        };
        auto idle = [&] {
            MainLoop::shared().drain();
            return !vm.loadCandleStickCommand().isExecuting() && !vm.loadPLRCommand().isExecuting() && !vm.loadMinuteLineCommand().isExecuting();
        };
        auto showsCandlesOf = [&](std::uint32_t period) {
            return vm.modelForPeriod(period) && chart.currentModel() == vm.modelForPeriod(period) && vm.candleReplyPeriod() == period &&
                   !vm.loadCandleStickCommand().isExecuting();
        };

        // The first period's points held; its candles drawn.
        const auto pointsBefore = requestsOf(kServicePlr).size();
        server().faults().set(kServicePlr, server::Fault{.hold = true, .refuse = c.then == PointsThen::Refuse});
        choose(c.first);
        ASSERT_TRUE(waitFor([&] { MainLoop::shared().drain(); return showsCandlesOf(c.first) && pointRequestsSince(pointsBefore).size() == 1; }));
        ASSERT_TRUE(asks(pointRequestsSince(pointsBefore)[0], static_cast<int>(c.first))) << pointRequestsSince(pointsBefore)[0];
        ASSERT_TRUE(vm.loadPLRCommand().isExecuting());

        // The second chosen; its candles land, or are held until the points are in.
        const bool candlesLater = c.then == PointsThen::LandFirst;
        const auto candlesBefore = requestsOf(kServiceCandleStick).size();
        if (candlesLater) server().faults().set(kServiceCandleStick, server::Fault{.hold = true});
        choose(c.second);
        if (candlesLater) {
            ASSERT_TRUE(waitFor([&] { return requestsOf(kServiceCandleStick).size() > candlesBefore; }));
        } else {
            ASSERT_TRUE(waitFor([&] { MainLoop::shared().drain(); return showsCandlesOf(c.second); }));
        }
        if (c.then == PointsThen::LeaveFirst) tapSegment(tabs, 0);
        ASSERT_TRUE(vm.loadPLRCommand().isExecuting()) << "the held points came early";
        if (c.then == PointsThen::Close) {
            // Gone with its screen: nothing it wanted is asked for, by it or by the page under it.
            std::weak_ptr<GoodsDetailDataViewModel> weak = landscape->detailViewModel();
            test::TouchDriver finger(*window);
            finger.tap(*landscape->closeButton);
            finger.settle();
            ASSERT_FALSE(navigation->presentedViewController());
            landscape.reset();
            server().faults().clear(kServicePlr);
            settle();
            EXPECT_TRUE(weak.expired());
            ASSERT_TRUE(waitIdle(*page));
            EXPECT_EQ(pointRequestsSince(pointsBefore).size(), 1u);
            return;
        }

        // The held points let go, the next ones held in their turn: what the chart marks between.
        server().faults().set(kServicePlr, server::Fault{.hold = true});
        auto secondAsked = [&] { return pointRequestsSince(pointsBefore).size() == 2; };
        ASSERT_TRUE(waitFor([&] { MainLoop::shared().drain(); return !vm.loadPLRCommand().isExecuting() || secondAsked(); }));
        if (candlesLater) server().faults().clear(kServiceCandleStick);
        ASSERT_TRUE(waitFor([&] { return idle() || secondAsked(); }));
        window->render();
        const auto between = marked(chart), allowed = shownOf(chart, times[c.second]);
        EXPECT_TRUE(std::includes(allowed.begin(), allowed.end(), between.begin(), between.end()))
            << "the first period's points mark the second's candles";
        server().faults().clear(kServicePlr);
        ASSERT_TRUE(waitFor(idle));
        if (c.then == PointsThen::LeaveFirst) {
            // Left: nothing asked for the period no longer shown; its tab chosen again asks.
            EXPECT_EQ(pointRequestsSince(pointsBefore).size(), 1u);
            choose(c.second);
            ASSERT_TRUE(waitFor([&] { return idle() && showsCandlesOf(c.second); }));
        }
        ASSERT_TRUE(waitFor([&] { return idle() && showsCandlesOf(c.second) && chart.currentModel()->plrArray(); }))
            << "the period shown never got its points; asked " << pointRequestsSince(pointsBefore).size();
        test::TouchDriver(*window).settle();
        window->render();

        const auto expected = shownOf(chart, times[c.second]);
        ASSERT_FALSE(expected.empty()) << "no point of the period on the bars shown";
        ASSERT_NE(shownOf(chart, times[c.first]), expected) << "the two periods' points mark the same bars";
        EXPECT_EQ(marked(chart), expected) << "marks of another period's points";
        const auto asked = pointRequestsSince(pointsBefore);
        ASSERT_EQ(asked.size(), 2u);
        EXPECT_TRUE(asks(asked[1], static_cast<int>(c.second))) << asked[1];
        ASSERT_TRUE(chart.bsButton());
        EXPECT_FALSE(chart.bsButton()->isHidden());
        EXPECT_EQ(chart.bsButton()->currentTitle(), "隐藏 BS");
        for (const auto& icon : chart.bsArray()) EXPECT_FALSE(icon->isHidden());
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        run(c);
        server().faults().clearAll();
        if (auto shown = navigation->presentedViewController()) shown->dismiss(false);
        settle();
        navigation->popTo(root.get(), false);
        pager.reset();
        settle();
    }
}

INSTANTIATE_TEST_SUITE_P(ScreenClasses, PageCrossingTest, ::testing::Values(0, 1, 2),
                         [](const auto& info) { return std::string(test::kScreens[info.param].name); });

INSTANTIATE_TEST_SUITE_P(ScreenClasses, PointsCrossingTest, ::testing::Values(0, 1, 2),
                         [](const auto& info) { return std::string(test::kScreens[info.param].name); });

INSTANTIATE_TEST_SUITE_P(ScreenClasses, ChartTabCrossingTest, ::testing::Values(0, 1, 2),
                         [](const auto& info) { return std::string(test::kScreens[info.param].name); });

}  // namespace
}  // namespace zt
