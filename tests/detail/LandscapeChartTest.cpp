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
#include "server/FaultSwitches.h"
#include "ui/ColorCustom.h"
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
        auto page = openIdlePage(test::kScreens[GetParam()], pager);
        if (!page) return nullptr;
        tapSegment(*page->kLineTypeControl, 1);
        if (!waitIdle(*page)) return nullptr;
        settle();
        return page;
    }
    // The landscape screen, opened as the user opens it: a tap on the day chart, the screen sliding
    // up and turning, its replies in.
    std::shared_ptr<KLineDetailViewController> openLandscape(GoodsDetailDataViewController& page) {
        auto landscape = tapIntoLandscape(page);
        if (!landscape) return nullptr;
        auto& vm = *landscape->detailViewModel();
        if (!waitFor([&] {
                MainLoop::shared().drain();
                return !vm.loadCandleStickCommand().isExecuting() && !vm.loadPLRCommand().isExecuting() &&
                       !vm.loadDynamicStockCommand().isExecuting() && landscape->candleDetailView->currentModel();
            }))
            return nullptr;
        test::TouchDriver(*window).settle();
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
    // The window's picture of `area` (in `view`'s coordinates, a point in from its edges), every
    // half point.
    std::vector<Color> picture(const View& view, const Rect& area) {
        const Bitmap& shot = window->render();
        std::vector<Color> colors;
        for (double y = area.minY() + 1; y < area.maxY() - 1; y += 0.5)
            for (double x = area.minX() + 1; x < area.maxX() - 1; x += 0.5) colors.push_back(shot.colorAt(view.convertPointToWindow({x, y})));
        return colors;
    }
    // How many points of `area` the window shows otherwise once `under` are hidden: what of them
    // shows through what lies over the area.
    size_t showingThrough(const View& view, const Rect& area, const std::vector<std::shared_ptr<View>>& under) {
        const std::vector<Color> with = picture(view, area);
        for (const auto& v : under) v->setHidden(true);
        const std::vector<Color> without = picture(view, area);
        for (const auto& v : under) v->setHidden(false);
        size_t differ = 0;
        for (size_t i = 0; i < with.size() && i < without.size(); ++i)
            differ += std::abs(with[i].r - without[i].r) + std::abs(with[i].g - without[i].g) + std::abs(with[i].b - without[i].b) > 0.02;
        return differ;
    }
    // Waits for the landscape's intraday line after a tap on its first segment.
    bool showLandscapeMinutes(KLineDetailViewController& landscape) {
        tapSegment(*landscape.kLineTypeControl, 0);
        auto& vm = *landscape.detailViewModel();
        if (!waitFor([&] { MainLoop::shared().drain(); return !vm.loadMinuteLineCommand().isExecuting() && landscape.minuteDetailView->currentModel(); }))
            return false;
        test::TouchDriver(*window).settle();
        window->render();  // the screen shows the line, as the host draws each frame
        return true;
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

// The in-page chart under a finger: a long press shows the crosshair on the bar under it, sliding the finger moves it to the bar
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
    // The page has no value bar (its tabs stay in sight).
    EXPECT_FALSE(chart.valueBarView());
    // Lifted: gone.
    EXPECT_FALSE(chart.crosshairLabel());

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
    window->sendTouch(TouchPhase::Ended, 1, to);
    finger.settle();
    EXPECT_FALSE(chart.crosshairLabel());
    // Neither press opened the landscape screen.
    EXPECT_FALSE(navigation->presentedViewController());
}

// A long press in the landscape, on either chart: the value bar shows the bar or minute under the
// finger over the header row, which does not show through it.
TEST_P(LandscapeChartTest, ALandscapePressCoversTheHeaderRowWithTheValueBar) {
    auto page = openDayChart();
    ASSERT_TRUE(page);
    auto landscape = openLandscape(*page);
    ASSERT_TRUE(landscape);
    ASSERT_TRUE(landscape->nameLabel() && landscape->timeLabel());
    const std::vector<std::shared_ptr<View>> header = {landscape->nameLabel(), landscape->priceLabel(), landscape->volumeLabel(),
                                                       landscape->timeLabel()};
    ASSERT_TRUE(landscape->nameLabel()->attributedText());
    struct Press {
        bool shown = false;
        std::string time;
        size_t through = 0, inked = 0;
        bool headerUnderBar = true, barHit = false;
    };
    auto press = [&](View& chart, View& bar, const std::function<std::string()>& time) {
        Press seen;
        duringLongPress(chart.convertPointToWindow(chart.bounds().center()), 0.7, [&] {
            seen.shown = !bar.isHidden();
            seen.time = time();
            seen.through = showingThrough(bar, bar.bounds(), header);
            // Readable: the bar's own texts are drawn.
            const Color ground = B2ColorNew();
            for (const Color& c : picture(bar, bar.bounds()))
                seen.inked += std::abs(c.r - ground.r) + std::abs(c.g - ground.g) + std::abs(c.b - ground.b) > 0.3;
            for (const auto& l : header) {
                const Rect r = l->convertRect(l->bounds(), &bar);
                seen.headerUnderBar = seen.headerUnderBar && bar.bounds().contains(r.origin) &&
                                      bar.bounds().contains({r.maxX() - 0.01, r.maxY() - 0.01});
            }
            View* hit = window->hitTestWindow(landscape->nameLabel()->convertPointToWindow(landscape->nameLabel()->bounds().center()));
            seen.barHit = hit && hit->isDescendantOf(&bar);
        });
        return seen;
    };

    auto& candles = *landscape->candleDetailView;
    const Press day = press(candles, *candles.valueBarView(), [&] { return candles.valueBarLabels().empty() ? "" : candles.valueBarLabels()[0]->text(); });
    EXPECT_TRUE(day.shown);
    EXPECT_FALSE(day.time.empty());
    EXPECT_EQ(day.through, 0u) << "the header shows through the candles' value bar";
    EXPECT_GT(day.inked, 20u);
    EXPECT_TRUE(day.headerUnderBar);
    EXPECT_TRUE(day.barHit);

    ASSERT_TRUE(showLandscapeMinutes(*landscape));
    auto& minutes = *landscape->minuteDetailView;
    const Press minute = press(minutes, *minutes.valueBarView(), [&] { return minutes.valueBarLabels().empty() ? "" : minutes.valueBarLabels()[0]->text(); });
    EXPECT_TRUE(minute.shown);
    EXPECT_NE(minute.time.find("时间:"), std::string::npos) << minute.time;
    EXPECT_EQ(minute.through, 0u) << "the header shows through the intraday value bar";
    EXPECT_GT(minute.inked, 20u);
    EXPECT_TRUE(minute.headerUnderBar);
    EXPECT_TRUE(minute.barHit);
    landscape->closeDetailView();
    settle();
}

// A minute refresh of the landscape's intraday chart while a finger holds a press on it: the value
// bar goes on showing the minute under the finger, from the new data (the newest minute when the
// finger is past the line's end); a refused refresh leaves it as it was; a refresh that lands after
// the lift shows no bar, and the next press shows the new data.
TEST_P(LandscapeChartTest, ARefreshDuringAPressShowsThePressedMinuteFromTheNewData) {
    enum class End { Lands, Refused, LiftedFirst };
    struct Case {
        const char* name;
        double minute;  // where the finger is, in minutes of the axis
        End end;
    } cases[] = {
        {"lands, the finger past the newest minute", 200, End::Lands},
        {"lands, the finger on 10:00", 30.5, End::Lands},
        {"refused", 200, End::Refused},
        {"lands after the finger lifted", 200, End::LiftedFirst},
    };
    auto page = openDayChart();
    ASSERT_TRUE(page);
    auto landscape = openLandscape(*page);
    ASSERT_TRUE(landscape);
    ASSERT_TRUE(showLandscapeMinutes(*landscape));
    auto& minutes = *landscape->minuteDetailView;
    auto& vm = *landscape->detailViewModel();
    test::TouchDriver finger(*window);
    auto barTexts = [&] {
        std::vector<std::string> texts;
        for (const auto& label : minutes.valueBarLabels()) texts.push_back(label->text());
        return texts;
    };
    // The window's frame after the press has been held still past the long-press time.
    auto pressAt = [&](Point at) {
        window->layoutIfNeeded();
        window->sendTouch(TouchPhase::Began, 1, at);
        finger.wait(0.6);
        window->render();
    };
    auto lift = [&](Point at) {
        window->sendTouch(TouchPhase::Ended, 1, at);
        finger.settle();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MiniLayout& L = minutes.layout();
        const Point at = minutes.convertPointToWindow({L.minuteX(0) + c.minute * L.bottomWidth / 240, L.upper() / 3});
        pressAt(at);
        const auto before = barTexts();
        ASSERT_EQ(before.size(), 5u);
        ASSERT_EQ(before[0].rfind("时间:", 0), 0u) << before[0];

        // A minute later, the next tick's minute line held, then answered or refused.
        ASSERT_TRUE(waitFor([&] { MainLoop::shared().drain(); return !vm.loadMinuteLineCommand().isExecuting(); }));
        server().clock().step(std::chrono::minutes(1));
        const auto asked = requestsOf(kServiceMinuteLine).size();
        server().faults().set(kServiceMinuteLine, server::Fault{.hold = true, .refuse = c.end == End::Refused});
        finger.wait(30);  // the refresh interval
        ASSERT_TRUE(waitFor([&] { return requestsOf(kServiceMinuteLine).size() > asked; }));
        ASSERT_TRUE(vm.loadMinuteLineCommand().isExecuting());
        if (c.end == End::LiftedFirst) lift(at);
        server().faults().clear(kServiceMinuteLine);
        ASSERT_TRUE(waitFor([&] { MainLoop::shared().drain(); return !vm.loadMinuteLineCommand().isExecuting(); }));
        window->render();  // the host's next frame
        const auto during = barTexts();
        const bool barShown = !minutes.valueBarView()->isHidden();
        const std::string timeTag = minutes.crosshair().size() > 2 ? static_cast<const Label&>(*minutes.crosshair()[2]).text() : "";
        const auto inked = [&] {
            const Color ground = B2ColorNew();
            size_t n = 0;
            for (const Color& color : picture(*minutes.valueBarView(), minutes.valueBarView()->bounds()))
                n += std::abs(color.r - ground.r) + std::abs(color.g - ground.g) + std::abs(color.b - ground.b) > 0.3;
            return n;
        }();
        if (c.end != End::LiftedFirst) lift(at);
        // What a new press at the same place shows: the minute under it in the data shown now.
        pressAt(at);
        const auto fresh = barTexts();
        lift(at);
        ASSERT_EQ(during.size(), 5u);
        ASSERT_EQ(fresh.size(), 5u);

        switch (c.end) {
        case End::Lands:
            EXPECT_TRUE(barShown);
            EXPECT_EQ(during, fresh) << "the bar does not show the pressed minute of the new data";
            EXPECT_GT(inked, 20u) << "the bar is blank";
            EXPECT_EQ(during[0], "时间:" + timeTag);
            if (c.minute > 100) {
                EXPECT_NE(during[0], before[0]) << "still the minute that was the newest";
            } else {
                EXPECT_EQ(during[0], before[0]);
            }
            break;
        case End::Refused:
            EXPECT_TRUE(barShown);
            EXPECT_EQ(during, before);
            EXPECT_EQ(fresh, before);
            break;
        case End::LiftedFirst:
            EXPECT_FALSE(barShown);
            EXPECT_TRUE(timeTag.empty()) << "a crosshair outlived the press";
            EXPECT_NE(fresh[0], before[0]) << "the next press shows the old data";
            break;
        }
    }
    landscape->closeDetailView();
    settle();
}

// The crosshair's tag under the chart lies over the axis labels, whatever display passes ran since
// the press began, and at the chart's ends it reads whole: on the candles at the right edge and on
// the intraday chart at the left, in the landscape and in the page.
TEST_P(LandscapeChartTest, TheCrosshairTagLiesOverTheAxisLabels) {
    auto page = openDayChart();
    ASSERT_TRUE(page);
    struct Seen {
        std::string tag;
        size_t through = 0;
        bool inside = false;
    };
    auto pressCandles = [&](CandleStickKLineView& chart, const std::string& name) {
        Seen seen;
        const std::string newest = getDateFormatMMDD(chart.panes().candles.back().row->text(kBarTime));
        duringLongPress(chart.convertPointToWindow({chart.bounds().width() - 1, chart.bounds().height() / 2}), 0.7, [&] {
            window->render();  // a display pass after the press began
            auto tag = chart.crosshairLabel();
            if (!tag) return;
            seen.tag = tag->text();
            seen.inside = tag->frame().minX() >= 0 && tag->frame().maxX() <= chart.bounds().width();
            seen.through = showingThrough(chart, tag->frame(), chart.passViews());
        });
        EXPECT_EQ(seen.tag, newest) << name;
        EXPECT_TRUE(seen.inside) << name << ": the tag runs past the chart's right edge";
        EXPECT_EQ(seen.through, 0u) << name << ": an axis label shows through the tag";
    };
    pressCandles(*page->candleView, "page");
    auto landscape = openLandscape(*page);
    ASSERT_TRUE(landscape);
    pressCandles(*landscape->candleDetailView, "landscape");

    // The whole tag, at the first minute: inside the chart, read in full over the labels.
    auto pressMinutes = [&](MiniKLineView& minutes, const std::string& name) {
        Seen seen;
        duringLongPress(minutes.convertPointToWindow({1, minutes.bounds().height() / 2}), 0.7, [&] {
            window->render();
            if (minutes.crosshair().size() < 3) return;
            const auto& tag = static_cast<const Label&>(*minutes.crosshair()[2]);
            seen.tag = tag.text();
            seen.inside = tag.frame().minX() >= 0 && tag.frame().maxX() <= minutes.layout().leftWidth + minutes.layout().bottomWidth;
            seen.through = showingThrough(minutes, tag.frame(), minutes.passLabels());
        });
        EXPECT_EQ(seen.tag, "9:30") << name;
        EXPECT_TRUE(seen.inside) << name << ": the intraday time tag runs past the chart's edge";
        EXPECT_EQ(seen.through, 0u) << name << ": an axis label shows through the intraday time tag";
    };
    ASSERT_TRUE(showLandscapeMinutes(*landscape));
    pressMinutes(*landscape->minuteDetailView, "landscape");
    landscape->closeDetailView();
    settle();
    tapSegment(*page->kLineTypeControl, 0);
    ASSERT_TRUE(waitIdle(*page));
    settle();
    pressMinutes(*page->minuteView, "page");
}

// Before its first reply the candlestick chart draws its grid, in the page and in the landscape.
TEST_P(LandscapeChartTest, TheCandleChartDrawsItsGridBeforeItsFirstReply) {
    auto page = openIdlePage(test::kScreens[GetParam()], pager);
    ASSERT_TRUE(page);
    // The candle replies are held until the charts have been looked at.
    server().faults().set(kServiceCandleStick, server::Fault{.hold = true});
    auto gridShown = [&](CandleStickKLineView& chart) {
        const CandleLayout& L = chart.layout();
        // A solid line: over the lower panel in the page, under the upper panel in the landscape.
        const double y = L.type == 1 ? L.bands.upPadingHeight + L.bands.upHeight + L.bands.downPadingHeight : L.upperTop() + L.upperHeight();
        const Bitmap& shot = window->render();
        for (double dy = -1; dy <= 1; dy += 0.5) {
            const Color c = shot.colorAt(chart.convertPointToWindow({chart.bounds().width() * 0.37, y + dy}));
            if (c.r + c.g + c.b < 2.85) return true;
        }
        return false;
    };
    tapSegment(*page->kLineTypeControl, 1);
    settle();
    ASSERT_FALSE(page->candleView->currentModel());
    ASSERT_FALSE(page->candleView->isHidden());
    EXPECT_TRUE(gridShown(*page->candleView)) << "the page's candle chart";
    server().faults().clearAll();  // the held reply goes
    ASSERT_TRUE(waitIdle(*page));
    settle();

    server().faults().set(kServiceCandleStick, server::Fault{.hold = true});
    auto landscape = tapIntoLandscape(*page);
    ASSERT_TRUE(landscape);
    ASSERT_FALSE(landscape->candleDetailView->currentModel());
    ASSERT_FALSE(landscape->candleDetailView->isHidden());
    EXPECT_TRUE(gridShown(*landscape->candleDetailView)) << "the landscape's candle chart";
    auto& vm = *landscape->detailViewModel();
    server().faults().clearAll();
    ASSERT_TRUE(waitFor([&] { MainLoop::shared().drain(); return !vm.loadCandleStickCommand().isExecuting(); }));
    landscape->closeDetailView();
    settle();
}

// A press on the page's charts leaves the chart tabs as they were, in sight and under the finger.
TEST_P(LandscapeChartTest, AnInPagePressLeavesTheChartTabsInSight) {
    auto page = openDayChart();
    ASSERT_TRUE(page);
    auto& tabs = *page->kLineTypeControl;
    auto press = [&](View& chart, const std::string& name) {
        const std::vector<Color> before = picture(tabs, tabs.bounds());
        std::vector<Color> during;
        bool tabsHit = false;
        duringLongPress(chart.convertPointToWindow(chart.bounds().center()), 0.7, [&] {
            during = picture(tabs, tabs.bounds());
            View* hit = window->hitTestWindow(tabs.convertPointToWindow(tabs.segmentRect(2).center()));
            tabsHit = hit && hit->isDescendantOf(&tabs);
        });
        EXPECT_TRUE(during == before) << name << ": the tabs changed under a press";
        EXPECT_TRUE(tabsHit) << name;
    };
    press(*page->candleView, "candles");
    tapSegment(tabs, 0);
    ASSERT_TRUE(waitIdle(*page));
    settle();
    ASSERT_TRUE(page->minuteView->currentModel());
    press(*page->minuteView, "intraday");
}

INSTANTIATE_TEST_SUITE_P(ScreenClasses, LandscapeChartTest, ::testing::Values(0, 1, 2),
                         [](const auto& info) { return std::string(test::kScreens[info.param].name); });

}  // namespace
}  // namespace zt
