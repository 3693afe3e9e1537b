// The stock page's intraday chart at the ends of the day, as the window draws it on every screen
// class: the volume bars of the first two minutes after the open, and of the last two before the
// close, stand apart at the plot's edges, where a minute is narrower than the edge line's inset.

#include "DetailTestSupport.h"

#include "charts/MiniKLineView.h"
#include "graphics/Bitmap.h"
#include "ui/ColorCustom.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

class MinuteChartEdgesTest : public test::DetailTest {
protected:
    // The runs of columns, in window pixels, where the volume bars' grey shows along the pixel row
    // `y` (points in the chart) between the chart's x `from` and `to` (points).
    static std::vector<std::pair<int, int>> barRuns(const Bitmap& picture, const MiniKLineView& chart, double y, double from,
                                                    double to) {
        const double scale = picture.scale();
        const Point origin = chart.convertPointToWindow({0, 0});
        const int row = static_cast<int>((origin.y + y) * scale);
        std::vector<std::pair<int, int>> runs;
        for (int x = static_cast<int>((origin.x + from) * scale); x < static_cast<int>((origin.x + to) * scale); ++x) {
            const Color c = picture.pixel(x, row);
            // The bars' grey is darker than the border's and the grid's.
            const bool ink = (c.r + c.g + c.b) / 3 < 0.75;
            if (!ink) continue;
            if (!runs.empty() && runs.back().second == x - 1) runs.back().second = x;
            else runs.push_back({x, x});
        }
        return runs;
    }

    // How wide the price line's colour shows in `area` (in the chart's points): the half-point
    // columns with a step in that colour, in points.
    static double lineInkWidth(const Bitmap& picture, const MiniKLineView& chart, const Rect& area) {
        const Color ink = MinuteColor();
        std::size_t columns = 0;
        for (double x = area.minX(); x <= area.maxX(); x += 0.5) {
            bool inked = false;
            for (double y = area.minY(); y <= area.maxY() && !inked; y += 0.5) {
                const Color c = picture.colorAt(chart.convertPointToWindow({x, y}));
                inked = std::abs(c.r - ink.r) + std::abs(c.g - ink.g) + std::abs(c.b - ink.b) < 0.15;
            }
            columns += inked;
        }
        return columns * 0.5;
    }
    // The landscape over the page, on its intraday segment, its line in; none when it did not open.
    std::shared_ptr<KLineDetailViewController> openLandscapeMinutes(GoodsDetailDataViewController& page) {
        test::TouchDriver finger(*window);
        window->layoutIfNeeded();
        auto& tabs = *page.kLineTypeControl;
        finger.tap(tabs.convertPointToWindow(tabs.segmentRect(1).center()));
        if (!waitIdle(page)) return nullptr;
        settle();
        auto landscape = tapIntoLandscape(page);
        if (!landscape) return nullptr;
        auto& landscapeTabs = *landscape->kLineTypeControl;
        window->layoutIfNeeded();
        finger.tap(landscapeTabs.convertPointToWindow(landscapeTabs.segmentRect(0).center()));
        auto& vm = *landscape->detailViewModel();
        const bool drawn = waitFor([&] {
            MainLoop::shared().drain();
            return !vm.loadMinuteLineCommand().isExecuting() && !vm.loadCandleStickCommand().isExecuting() &&
                   !vm.loadDynamicStockCommand().isExecuting() && landscape->minuteDetailView->currentModel() &&
                   !landscape->minuteDetailView->isHidden();
        });
        finger.settle();
        return drawn ? landscape : nullptr;
    }
};

TEST_F(MinuteChartEdgesTest, TheVolumeBarsAtTheOpenAndTheCloseStandApartOnEveryClass) {
    struct Case {
        const char* now;
        bool atTheClose;
    } cases[] = {{"2026-03-02T09:31:30", false}, {"2026-03-02T15:00:30", true}};
    for (const auto& c : cases) {
        server().clock().freeze(*server::parseShanghaiTime(c.now));
        for (const auto& profile : test::kScreens) {
            SCOPED_TRACE(std::string(c.now) + " on " + profile.name);
            std::shared_ptr<GoodsDetailPageViewController> pager;
            auto page = openIdlePage(profile, pager);
            ASSERT_TRUE(page);
            settle();
            const Bitmap& picture = window->render();
            const MiniKLineView& chart = *page->minuteView;
            const auto& bars = chart.panes().volumes;
            ASSERT_EQ(bars.size(), c.atTheClose ? 240u : 2u);
            // The minutes at the day's edge: the open's two, or the close's last four.
            const std::size_t edgeBars = c.atTheClose ? 4 : 2, first = bars.size() - edgeBars;
            const MiniLayout& L = chart.layout();
            const double lower = L.lower(), foot = L.upper() + lower - 1.5;  // just above the chart's foot
            for (std::size_t i = first; i < bars.size(); ++i) ASSERT_LT(bars[i].to.y, lower - 2) << "minute " << i << " has no bar to see";
            // Inside the edge lines, up to half a minute past the fourth minute from the edge (the
            // open has only its two).
            const double minute = L.bottomWidth / 240, edge = 1, reach = 4.5 * minute;
            const auto runs = c.atTheClose ? barRuns(picture, chart, foot, L.bottomWidth - reach, L.bottomWidth - edge)
                                           : barRuns(picture, chart, foot, edge, reach);
            EXPECT_EQ(runs.size(), edgeBars) << "bars of two minutes at one x";
            test::writeWindowPNG(*window, std::string("minute-chart-") + (c.atTheClose ? "close" : "open"));
        }
    }
}

// The first minutes after the open on the page's chart and the landscape's, on every screen class:
// the line's newest price shows right of the plot's edge line, in the line's colour, however short
// the line is (one point, or a line shorter than a dot, the first and the next minutes standing at
// the plot's edge).
TEST_F(MinuteChartEdgesTest, TheFirstMinutesLineShowsRightOfThePlotsEdgeOnEveryClass) {
    struct Case {
        const char* now;
        std::size_t points;
    } cases[] = {{"2026-03-02T09:30:30", 1}, {"2026-03-02T09:31:30", 2}, {"2026-03-02T09:32:30", 3}, {"2026-03-02T09:33:30", 4}};
    for (const auto& c : cases) {
        server().clock().freeze(*server::parseShanghaiTime(c.now));
        for (const auto& profile : test::kScreens) {
            for (const bool landscape : {false, true}) {
                SCOPED_TRACE(std::string(c.now) + " on " + profile.name + (landscape ? ", landscape" : ", page"));
                std::shared_ptr<GoodsDetailPageViewController> pager;
                auto page = openIdlePage(profile, pager);
                ASSERT_TRUE(page);
                settle();
                std::shared_ptr<KLineDetailViewController> turned;
                if (landscape) {
                    turned = openLandscapeMinutes(*page);
                    ASSERT_TRUE(turned);
                }
                const MiniKLineView& chart = landscape ? *turned->minuteDetailView : *page->minuteView;
                const Bitmap& picture = window->render();
                const auto& line = chart.panes().series.at(1).points;
                ASSERT_EQ(line.size(), c.points);
                // Right of the edge line (a point wide), as far as the line and a dot beyond it reach.
                const MiniLayout& L = chart.layout();
                const double left = L.leftWidth + 1.25;
                const Rect area{left, 0, std::max(line.back().x, left) + 3 - left, L.upper()};
                EXPECT_GE(lineInkWidth(picture, chart, area), 2.0) << "the newest price hides in the edge line";
                if (turned) {
                    turned->closeDetailView();
                    settle();
                }
                navigation->popTo(root.get(), false);
                settle();
            }
        }
    }
}

}  // namespace
}  // namespace zt
