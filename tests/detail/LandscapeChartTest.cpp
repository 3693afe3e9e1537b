// The detail page's charts under a finger, as the app builds them: the landscape screen from its
// interface file, opened by a tap on the page's chart and turned by the animated presentation, and
// the in-page candlestick chart pressed and slid along, on every screen class.

#include "DetailTestSupport.h"
#include "../charts/CandleInk.h"
#include "../ui/TouchDriver.h"

#include "charts/KLineFormat.h"
#include "detail/KLineDetailViewController.h"
#include "foundation/DispatchTimer.h"
#include "graphics/Bitmap.h"
#include "ui/ScreenClass.h"
#include "views/Label.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zt {
namespace {

class LandscapeChartTest : public test::DetailTest, public ::testing::WithParamInterface<int> {
protected:
    // The page of 600000 on the day tab, idle.
    GoodsDetailDataViewControllerPtr openDayChart() {
        showRoot(test::kScreens[GetParam()]);
        pager = openPager({goods(600000)}, 0);
        auto page = pager ? pager->currentPage() : nullptr;
        if (!page || !waitIdle(*page)) return nullptr;
        tapSegment(*page->kLineTypeControl, 1);
        if (!waitIdle(*page)) return nullptr;
        settle();
        return page;
    }
    // The landscape screen, opened as the user opens it: a tap on the day chart, the screen sliding
    // up and turning, its replies in.
    std::shared_ptr<KLineDetailViewController> openLandscape(GoodsDetailDataViewController& page) {
        test::TouchDriver finger(*window);
        finger.tap(*page.candleView);
        finger.settle();
        auto landscape = std::dynamic_pointer_cast<KLineDetailViewController>(navigation->presentedViewController());
        if (!landscape || !landscape->didStartDrawing()) return nullptr;
        auto& vm = *landscape->detailViewModel();
        if (!waitFor([&] {
                MainLoop::shared().drain();
                return !vm.loadCandleStickCommand().isExecuting() && !vm.loadPLRCommand().isExecuting() &&
                       !vm.loadDynamicStockCommand().isExecuting() && landscape->candleDetailView->currentModel();
            }))
            return nullptr;
        finger.settle();
        return landscape;
    }
    void tapSegment(SegmentedControl& control, int segment) {
        window->layoutIfNeeded();
        test::TouchDriver(*window).tap(control.convertPointToWindow(control.segmentRect(segment).center()));
    }
    // What `probe` sees `atSeconds` into a long press of the kit at `p`, and after the lift.
    void duringLongPress(Point p, double atSeconds, const std::function<void()>& probe) {
        auto timer = DispatchTimer::scheduleOnMain(std::chrono::milliseconds(static_cast<int>(atSeconds * 1000)), false, probe);
        test::TouchDriver(*window).longPress(p, 0.8);
        timer->invalidate();
    }

    std::shared_ptr<GoodsDetailPageViewController> pager;
};

// The candlestick plot ends at its view's right edge: the newest bar of the reply (today's) is the
// last one drawn, its body in a rise or fall colour at the plot's right end, and a press at the right
// edge names it. The intraday plot and its bid/ask panel fill their view, its last point the reply's
// latest minute, its labels on the levels they name.
TEST_P(LandscapeChartTest, PlotsEndAtTheirViewsRightEdgeWithTheNewestBar) {
    auto page = openDayChart();
    ASSERT_TRUE(page);
    auto landscape = openLandscape(*page);
    ASSERT_TRUE(landscape);
    const Rect root = landscape->view()->bounds();
    ASSERT_GT(root.width(), root.height());  // turned

    auto& chart = *landscape->candleDetailView;
    const double width = chart.bounds().width();
    const CandleLayout& L = chart.layout();
    EXPECT_DOUBLE_EQ(L.leftWidth + L.bottomWidth, width);
    auto model = chart.currentModel();
    ASSERT_TRUE(model && !model->totalData().empty() && !chart.panes().candles.empty());
    const auto& bars = *std::get<std::shared_ptr<const KLineModel::CandleBars>>(model->KLinesArray());
    ASSERT_FALSE(bars.empty());
    const std::string newest = std::to_string(bars.front().datetime());  // the reply lists newest first
    EXPECT_EQ(newest, "20260302");  // today, the server's Monday morning
    const CandleEntry& last = chart.panes().candles.back();
    EXPECT_EQ(last.row->text(kBarTime), newest);
    const double step = L.kLineWidth + L.kLinePadding;
    EXPECT_LE(last.close.x + L.kLineWidth / 2, width);
    EXPECT_GT(last.close.x + L.kLineWidth / 2 + step, width);

    // The picture: the newest candle's body or wick in a rise or fall colour on its centre line.
    const Bitmap& picture = window->render();
    bool drawn = false;
    for (double y = std::min(last.high.y, last.low.y); y <= std::max(last.high.y, last.low.y) + 0.5 && !drawn; y += 0.25)
        drawn = test::isCandleInk(picture.colorAt(chart.convertPointToWindow({last.close.x, L.upperTop() + y})));
    EXPECT_TRUE(drawn) << "no newest candle at x " << last.close.x << " of " << width;

    // A long press at the plot's right edge shows the newest bar.
    std::string pressed;
    duringLongPress(chart.convertPointToWindow({width - 1, chart.bounds().height() / 2}), 0.7, [&] {
        if (chart.crosshairLabel()) pressed = chart.crosshairLabel()->text();
    });
    EXPECT_EQ(pressed, getDateFormatMMDD(newest));

    // The intraday segment, chosen by a tap.
    auto& minute = *landscape->minuteDetailView;
    tapSegment(*landscape->kLineTypeControl, 0);
    auto& vm = *landscape->detailViewModel();
    ASSERT_TRUE(waitFor([&] { MainLoop::shared().drain(); return !vm.loadMinuteLineCommand().isExecuting() && minute.currentModel(); }));
    test::TouchDriver(*window).settle();
    const MiniLayout& M = minute.layout();
    EXPECT_DOUBLE_EQ(M.leftWidth + M.bottomWidth + M.rightWidth, minute.bounds().width());
    EXPECT_LE(minute.frame().maxX(), root.width());
    const auto& day = *minute.currentModel();
    const auto& points = *std::get<std::shared_ptr<const KLineModel::MinutePoints>>(day.KLinesArray());
    ASSERT_FALSE(points.empty());
    ASSERT_EQ(minute.panes().series.size(), 2u);
    const auto& prices = minute.panes().series[1].points;
    ASSERT_EQ(prices.size(), day.miniData().size());
    EXPECT_EQ(day.miniData().back().texts[0], std::to_string(points.back().time()));
    EXPECT_LE(prices.back().x, M.leftWidth + M.bottomWidth);

    // Its labels stand on the levels they name, the view being as high as its two panels.
    window->render();  // the display pass places them
    EXPECT_DOUBLE_EQ(minute.bounds().height(), M.upHeight + M.downHeight);
    auto labelOf = [&](const std::string& text) -> Label* {
        for (const auto& v : minute.passLabels())
            if (auto* l = dynamic_cast<Label*>(v.get()); l && l->text() == text && l->frame().x() < M.bottomWidth / 2) return l;
        return nullptr;
    };
    const double two = scaledSize(2);
    auto* previous = labelOf(getKLinePriceString(day.previousValue()));
    auto* lowest = labelOf(getKLinePriceString(day.minValue()));
    ASSERT_TRUE(previous && lowest);
    EXPECT_NEAR(previous->frame().maxY() + two, M.upper() / 2, 1);
    EXPECT_NEAR(lowest->frame().maxY() + two, M.upper(), 1);
    landscape->closeDetailView();
    settle();
}

// The in-page chart under a finger: a long press shows the crosshair on the bar under it over an
// empty value bar (the in-page layout has no value labels), sliding the finger moves it to the bar
// under it then, and lifting the finger takes both away.
TEST_P(LandscapeChartTest, InPageChartPressFollowsTheFinger) {
    auto page = openDayChart();
    ASSERT_TRUE(page);
    auto& chart = *page->candleView;
    const auto& candles = chart.panes().candles;
    ASSERT_GT(candles.size(), 20u);
    const double midY = chart.bounds().height() / 2;
    auto barDate = [&](size_t i) { return getDateFormatMMDD(candles[i].row->text(kBarTime)); };
    struct Shown {
        std::string date;
        double lineX = -1;
        bool barShown = false, barEmpty = false;
    };
    auto look = [&] {
        Shown s;
        if (chart.crosshairLabel()) s.date = chart.crosshairLabel()->text();
        for (const auto& sub : chart.subviews())
            if (sub->frame().width() == 0.5) s.lineX = sub->frame().x();
        if (auto bar = chart.valueBarView()) {
            s.barShown = !bar->isHidden();
            s.barEmpty = bar->subviews().empty() && chart.valueBarLabels().empty();
        }
        return s;
    };

    // Held still on bar 5: its date, the line through its centre, the bar shown and empty.
    Shown held;
    duringLongPress(chart.convertPointToWindow({candles[5].close.x, midY}), 0.7, [&] { held = look(); });
    EXPECT_EQ(held.date, barDate(5));
    EXPECT_DOUBLE_EQ(held.lineX, candles[5].close.x);
    EXPECT_TRUE(held.barShown);
    EXPECT_TRUE(held.barEmpty);
    // Lifted: gone.
    EXPECT_FALSE(chart.crosshairLabel());
    EXPECT_TRUE(chart.valueBarView()->isHidden());

    // Held, then slid to bar 15 without lifting: the crosshair follows to it. (The kit's long press
    // does not move, so the finger is the window's touches here, frame by frame.)
    const Point from = chart.convertPointToWindow({candles[5].close.x, midY});
    const Point to = chart.convertPointToWindow({candles[15].close.x, midY});
    window->layoutIfNeeded();
    window->sendTouch(TouchPhase::Began, 1, from);
    test::TouchDriver finger(*window);
    finger.wait(0.6);
    EXPECT_EQ(look().date, barDate(5));
    for (int i = 1; i <= 12; ++i) {
        finger.wait(1.0 / 60);
        window->sendTouch(TouchPhase::Moved, 1, from + (to - from) * (i / 12.0));
    }
    const Shown slid = look();
    EXPECT_EQ(slid.date, barDate(15));
    EXPECT_DOUBLE_EQ(slid.lineX, candles[15].close.x);
    EXPECT_TRUE(slid.barShown);
    window->sendTouch(TouchPhase::Ended, 1, to);
    finger.settle();
    EXPECT_FALSE(chart.crosshairLabel());
    EXPECT_TRUE(chart.valueBarView()->isHidden());
    // Neither press opened the landscape screen.
    EXPECT_FALSE(navigation->presentedViewController());
}

INSTANTIATE_TEST_SUITE_P(ScreenClasses, LandscapeChartTest, ::testing::Values(0, 1, 2),
                         [](const auto& info) { return std::string(test::kScreens[info.param].name); });

}  // namespace
}  // namespace zt
