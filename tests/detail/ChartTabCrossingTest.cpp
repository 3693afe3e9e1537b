// A chart tab chosen under a finger while another period's candles are on their way (the server
// holds them back): once they land, the tab chosen shows its own candles, on the detail page and on
// the landscape screen, on every screen class.

#include "DetailTestSupport.h"
#include "../ui/TouchDriver.h"

#include "detail/KLineDetailViewController.h"
#include "server/FaultSwitches.h"

#include <gtest/gtest.h>

#include <cctype>

namespace zt {
namespace {

constexpr auto kHeld = std::chrono::milliseconds(1500);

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
    void holdCandles() { server().faults().set(kServiceCandleStick, server::Fault{.delay = kHeld}); }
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
    auto page = openPage();
    ASSERT_TRUE(page);
    tapSegment(*page->kLineTypeControl, 1);
    ASSERT_TRUE(waitIdle(*page));
    settle();
    auto landscape = tapIntoLandscape(*page);
    ASSERT_TRUE(landscape);
    test::TouchDriver finger(*window);
    auto& vm = *landscape->detailViewModel();
    auto idle = [&] {
        MainLoop::shared().drain();
        return !vm.loadCandleStickCommand().isExecuting() && !vm.loadPLRCommand().isExecuting() &&
               !vm.loadDynamicStockCommand().isExecuting() && landscape->candleDetailView->currentModel();
    };
    ASSERT_TRUE(waitFor(idle));
    finger.settle();
    ASSERT_EQ(landscape->candleDetailView->currentModel(), vm.kDaylineData());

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

INSTANTIATE_TEST_SUITE_P(ScreenClasses, ChartTabCrossingTest, ::testing::Values(0, 1, 2),
                         [](const auto& info) { return std::string(test::kScreens[info.param].name); });

}  // namespace
}  // namespace zt
