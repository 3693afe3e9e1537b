// The landscape chart as the app builds it: its interface file, opened by a tap on the page's chart
// and turned by the animated presentation, on every screen class.

#include "DetailTestSupport.h"

#include "charts/KLineFormat.h"
#include "detail/KLineDetailViewController.h"
#include "graphics/Bitmap.h"
#include "graphics/GraphicsContext.h"
#include "ui/ColorCustom.h"
#include "ui/ScreenClass.h"
#include "views/Label.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

class LandscapeChartTest : public test::DetailTest, public ::testing::WithParamInterface<int> {
protected:
    // A finger on the window at `p` (window coordinates) for `seconds`, then lifted; `whileDown`
    // runs before the lift.
    void press(Point p, double seconds, const std::function<void()>& whileDown = {}) {
        window->sendTouch(TouchPhase::Began, 1, p);
        settle(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
        if (whileDown) whileDown();
        window->sendTouch(TouchPhase::Ended, 1, p);
        settle(std::chrono::milliseconds(50));
    }
    Point centreInWindow(const View& v) {
        return v.convertPointToWindow({v.bounds().width() / 2, v.bounds().height() / 2});
    }
    // The page on the day tab, and the landscape screen opened from it by a tap on the chart.
    std::shared_ptr<KLineDetailViewController> openLandscapeFromDayTab() {
        showRoot(test::kScreens[GetParam()]);
        pager = openPager({goods(600000)}, 0);
        auto page = pager ? pager->currentPage() : nullptr;
        if (!page || !waitIdle(*page)) return nullptr;
        page->kLineTypeControl->setSelectedSegmentIndex(1);
        if (!waitIdle(*page)) return nullptr;
        settle();
        press(centreInWindow(*page->candleView), 0.1);
        settle(std::chrono::milliseconds(600));  // the presentation and the start of the drawing
        auto landscape = std::dynamic_pointer_cast<KLineDetailViewController>(page->presentedViewController());
        if (!landscape) landscape = std::dynamic_pointer_cast<KLineDetailViewController>(navigation->presentedViewController());
        if (!landscape || !landscape->didStartDrawing()) return nullptr;
        auto& vm = *landscape->detailViewModel();
        if (!waitFor([&] {
                MainLoop::shared().drain();
                return !vm.loadCandleStickCommand().isExecuting() && !vm.loadPLRCommand().isExecuting() &&
                       !vm.loadDynamicStockCommand().isExecuting();
            }))
            return nullptr;
        settle();
        return landscape;
    }

    std::shared_ptr<GoodsDetailPageViewController> pager;
};

// The candlestick plot ends at its view's right edge: the newest bar (today's) is the last one
// drawn, its body inside the view at the plot's right end, and a press at the right edge names it.
// The intraday plot and its bid/ask panel fill their view too.
TEST_P(LandscapeChartTest, PlotsEndAtTheirViewsRightEdge) {
    auto landscape = openLandscapeFromDayTab();
    ASSERT_TRUE(landscape);
    auto& chart = *landscape->candleDetailView;
    const double width = chart.bounds().width();
    const CandleLayout& L = chart.layout();
    EXPECT_DOUBLE_EQ(L.leftWidth + L.bottomWidth, width);
    const auto& minute = *landscape->minuteDetailView;
    EXPECT_DOUBLE_EQ(minute.layout().leftWidth + minute.layout().bottomWidth + minute.layout().rightWidth,
                     minute.bounds().width());

    auto model = chart.currentModel();
    ASSERT_TRUE(model && !model->totalData().empty() && !chart.panes().candles.empty());
    const std::string newest = model->totalData().back().text(kBarTime);
    const CandleEntry& last = chart.panes().candles.back();
    EXPECT_EQ(last.row->text(kBarTime), newest);
    const double step = L.kLineWidth + L.kLinePadding;
    EXPECT_LE(last.close.x + L.kLineWidth / 2, width);
    EXPECT_GT(last.close.x + L.kLineWidth / 2 + step, width);

    // The picture: the newest candle's wick in a rise or fall colour at its x.
    chart.layoutIfNeeded();
    Bitmap picture(static_cast<int>(width * 2), static_cast<int>(chart.bounds().height() * 2), 2);
    picture.clear(Color::white());
    GraphicsContext ctx(picture);
    chart.render(ctx);
    const double top = L.upperTop(), midY = top + (std::min(last.open.y, last.close.y) + std::max(last.open.y, last.close.y)) / 2;
    const Color body = picture.colorAt({last.close.x, std::round(midY)});
    const bool candleColour = (body.r > 0.7 && body.g < 0.4) || (body.g > 0.5 && body.r < 0.3);
    EXPECT_TRUE(candleColour) << body.r << " " << body.g << " " << body.b;

    // A long press at the plot's right edge shows the newest bar.
    press(chart.convertPointToWindow({width - 1, chart.bounds().height() / 2}), 0.8, [&] {
        ASSERT_TRUE(chart.crosshairLabel());
        EXPECT_EQ(chart.crosshairLabel()->text(), getDateFormatMMDD(newest));
    });

    // The intraday segment: the labels stand on the levels they name, the view being as high as
    // its two panels.
    landscape->kLineTypeControl->setSelectedSegmentIndex(0);
    auto& vm = *landscape->detailViewModel();
    ASSERT_TRUE(waitFor([&] { MainLoop::shared().drain(); return !vm.loadMinuteLineCommand().isExecuting() && minute.currentModel(); }));
    settle();
    const MiniLayout& M = minute.layout();
    EXPECT_DOUBLE_EQ(minute.bounds().height(), M.upHeight + M.downHeight);
    const auto& day = *minute.currentModel();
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

// The in-page chart under a finger: a long press shows the crosshair over an empty value bar (the
// in-page layout has no value labels), and lifting the finger takes both away.
TEST_P(LandscapeChartTest, InPageChartPressShowsTheBarWithoutValueLabels) {
    showRoot(test::kScreens[GetParam()]);
    pager = openPager({goods(600000)}, 0);
    auto page = pager ? pager->currentPage() : nullptr;
    ASSERT_TRUE(page && waitIdle(*page));
    page->kLineTypeControl->setSelectedSegmentIndex(1);
    ASSERT_TRUE(waitIdle(*page));
    settle();
    auto& chart = *page->candleView;
    ASSERT_FALSE(chart.panes().candles.empty());
    press(centreInWindow(chart), 0.8, [&] {
        ASSERT_TRUE(chart.crosshairLabel());
        EXPECT_FALSE(chart.crosshairLabel()->text().empty());
        ASSERT_TRUE(chart.valueBarView());
        EXPECT_FALSE(chart.valueBarView()->isHidden());
        EXPECT_TRUE(chart.valueBarView()->subviews().empty());
        EXPECT_TRUE(chart.valueBarLabels().empty());
    });
    EXPECT_FALSE(chart.crosshairLabel());
    EXPECT_TRUE(chart.valueBarView()->isHidden());
}

INSTANTIATE_TEST_SUITE_P(ScreenClasses, LandscapeChartTest, ::testing::Values(0, 1, 2));

}  // namespace
}  // namespace zt
