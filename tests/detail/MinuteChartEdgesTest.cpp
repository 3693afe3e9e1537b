// The stock page's intraday chart at the ends of the day, as the window draws it on every screen
// class: the volume bars of the first two minutes after the open, and of the last two before the
// close, stand apart at the plot's edges, where a minute is narrower than the edge line's inset.

#include "DetailTestSupport.h"

#include "charts/MiniKLineView.h"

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

}  // namespace
}  // namespace zt
