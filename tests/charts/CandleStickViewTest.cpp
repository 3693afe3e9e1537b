/*
 * Tests a candlestick chart view: band heights per chart type and screen class, how many bars fit
 * and where they stand, indicator lines and zero level, candle and volume colours, the grid, panel
 * labels, kept layers, pan and pinch, the long-press crosshair, buy and sell icons and the game's
 * round marks. Most tests build a chart with chart(), feed it a model through drawKLine, call
 * displayPass on a recording canvas, then read back panes(), layout(), passViews() or the recorded
 * strokes and fills. Fixture prices are in hundredths, so 12000 shows as 12.00. Each test starts
 * with emptied preferences in a fresh data directory, so a stored switch such as ShowOrHideBS
 * cannot carry between tests.
 */
#include "ChartFixtures.h"
#include "charts/CandleRenderers.h"
#include "charts/CandleStickKLineView.h"
#include "charts/ChartLayer.h"
#include "graphics/Bitmap.h"
#include "graphics/GraphicsContext.h"
#include "views/DrawingCache.h"
#include "foundation/AppDirectories.h"
#include "foundation/Preferences.h"
#include "ui/ColorCustom.h"
#include "views/Button.h"
#include "views/ImageView.h"
#include "views/Label.h"
#include "../ui/ScreenProfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace zt {
namespace {

using test::candle;
using test::candles;
using test::gameBar;
using test::indicatorLine;

class CandleStickView : public testing::Test {
protected:
    // Points the app's data directory at ZT_TEST_TMPDIR/data, or at a fixed /tmp path when that is
    // unset, and creates it. It then reopens the standard preferences there and empties them.
    void SetUp() override {
        const char* root = std::getenv("ZT_TEST_TMPDIR");
        std::filesystem::path dir = std::filesystem::path(root ? root : "/tmp/zt_chart_tests") / "data";
        std::filesystem::create_directories(dir);
        AppDirectories::setDataDirectory(dir);
        Preferences::reopenStandard();
        Preferences::standard().removeAll();
    }

    // A chart of `type` on the current screen (base: 320 x 568 points), with a value bar.
    std::shared_ptr<CandleStickKLineView> chart(int type, Size size = {320, 161}) {
        // The value bar is a plain view 20 points high across the chart's width, attached before
        // initViewWithType. Tests read it back through valueBarView().
        auto v = std::make_shared<CandleStickKLineView>(Rect{{0, 0}, size});
        auto bar = std::make_shared<View>(Rect{{0, 0}, {size.width, 20}});
        v->setValueBarView(bar);
        v->initViewWithType(type);
        return v;
    }

    static std::shared_ptr<KLineModel> model(std::vector<CandleStick_ReplyCandleStick> bars) {
        auto m = std::make_shared<KLineModel>();
        m->setKLinesArray(std::move(bars));
        // initFormat runs after the bars are set, so drawKLine receives a formatted model.
        m->initFormat();
        return m;
    }

    // A game's 140 rising day bars, formatted as the game formats its file; null if that fails.
    static std::shared_ptr<KLineModel> gameModel() {
        std::vector<Orvantis_DataCandleStick> bars;
        for (uint32_t i = 0; i < 140; ++i) bars.push_back(gameBar(20150101 + i, 10000 + 10 * i));
        auto m = std::make_shared<KLineModel>();
        m->setKLinesArray(std::move(bars));
        return m->initFormatOrvantis() ? m : nullptr;
    }

    // A label's attributed text wins over its plain text. Views that are not labels are skipped,
    // so the list holds texts only.
    static std::vector<std::string> passTexts(const CandleStickKLineView& v) {
        std::vector<std::string> out;
        for (const auto& view : v.passViews())
            if (auto* l = dynamic_cast<Label*>(view.get())) out.push_back(l->attributedText() ? l->attributedText()->text() : l->text());
        return out;
    }
};

// Expected bands are upper padding, upper height, lower padding and lower height; type 3 has no
// bands at all. The second half checks a real medium-screen chart: 667 points wide gives bars 3
// points wide and a bottom width equal to the chart's width.
TEST_F(CandleStickView, BandsFollowTypeAndScreenClass) {
    struct Case {
        int type;
        ScreenClass sc;
        CandleBands want;
    } cases[] = {
        {1, ScreenClass::Base, {14, 96, 13, 38}},   {1, ScreenClass::Large, {18, 124, 17, 49}},
        {1, ScreenClass::Medium, {16, 108, 15, 43}}, {2, ScreenClass::Medium, {17, 262, 17, 99}},
        {2, ScreenClass::Large, {19, 302, 19, 114}}, {3, ScreenClass::Base, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        CandleBands b = candleBands(c.type, c.sc);
        EXPECT_EQ(b.upPadingHeight, c.want.upPadingHeight);
        EXPECT_EQ(b.upHeight, c.want.upHeight);
        EXPECT_EQ(b.downPadingHeight, c.want.downPadingHeight);
        EXPECT_EQ(b.downHeight, c.want.downHeight) << c.type;
    }
    test::ScopedDeviceProfile medium(DeviceProfile::medium());
    auto v = chart(2, {667, 395});
    EXPECT_EQ(v->kLineWidth(), 3);
    EXPECT_EQ(v->layout().bottomWidth, 667);
}

TEST_F(CandleStickView, WidthDecidesHowManyBarsAndWhereTheyStand) {
    auto v = chart(1);
    auto m = model(candles(200));
    v->drawKLine(m);
    EXPECT_EQ(m->kCount(), 80);  // 320 / (3 + 1)
    // A width of 30 is clamped to 20, and 320 / (20 + 1) = 15.2 leaves room for 15 bars.
    v->setKLineWidth(30);
    v->drawKLine(m);
    EXPECT_EQ(v->kLineWidth(), 20);
    EXPECT_EQ(m->kCount(), 15);

    // With fewer bars than fit, bars start at the left edge. The first centre sits at half a
    // width, 1.5, and each next one is width plus padding, 4 points, further on.
    auto few = model(candles(30));
    v->setKLineWidth(3);
    v->drawKLine(few);
    ASSERT_EQ(v->panes().candles.size(), 30u);
    EXPECT_EQ(v->panes().candles[0].close.x, 1.5);  // from the left edge
    EXPECT_EQ(v->panes().candles[29].close.x, 1.5 + 29 * 4);
}

// MACD's reply holds the bar values first, then DIFF and DEA. The two lines therefore take the
// second and third indicator colours by position, and MACD's two values become the two bars.
TEST_F(CandleStickView, IndicatorColoursFollowReplyPositionAndZeroLevelFollowsTheScale) {
    auto v = chart(2, {568, 320});
    auto m = model(candles(10));
    m->setIndicatorArray({indicatorLine("MACD", {1, -2}), indicatorLine("DIFF", {3, 4}), indicatorLine("DEA", {5, 6})});
    m->setTypeIdx(2);
    v->setIndicatorType(kIndicatorMACD);
    v->drawKLine(m);
    ASSERT_EQ(v->panes().indicatorLines.size(), 2u);
    EXPECT_EQ(v->panes().indicatorLines[0].color, Indicator2Color());
    EXPECT_EQ(v->panes().indicatorLines[1].color, Indicator3Color());
    EXPECT_EQ(v->panes().indicatorBars.size(), 2u);
    // The short lines stand at the newest bars, not at the left edge.
    EXPECT_EQ(v->panes().indicatorLines[0].points[0].x, v->layout().barX(8));

    // Worked zero level: the values span -100 to 300, so zero lies 300 / 400 = 0.75 of the lower
    // panel's height below its top. The last dashed line is drawn at that height.
    m->setIndicatorArray({indicatorLine("Ferrovik", {300, -100}), indicatorLine("均值1", {0, 100})});
    m->setTypeIdx(4);
    v->setIndicatorType(kIndicatorFerrovik);
    v->drawKLine(m);
    const double Hdown = v->layout().lowerHeight();
    EXPECT_DOUBLE_EQ(v->panes().zeroLevel, Hdown * 0.75);
    EXPECT_DOUBLE_EQ(v->panes().dashedLines.back().from.y, v->layout().lowerTop() + Hdown * 0.75);

    // A flat window: every price in the middle, no division by zero.
    auto flat = model({candle(1, 10000, 10000, 10000, 10000, 10000, 0)});
    v->setIndicatorType(kIndicatorVolume);
    v->drawKLine(flat);
    EXPECT_DOUBLE_EQ(v->panes().candles[0].high.y, v->layout().upperHeight() / 2);
    // The zero volume stands at the lower panel's bottom, Hdown.
    EXPECT_DOUBLE_EQ(v->panes().volumes[0].top.y, Hdown);
    EXPECT_EQ(v->panes().droppedPoints, 0);
}

// Labels kept from an earlier pass show exactly what a chart's first pass shows: texts, coloured
// legends, fonts and frames, whichever panel and prices came before.
TEST_F(CandleStickView, KeptPassLabelsMatchAFreshChart) {
    // Builds a MACD model whose reply holds three lines, so the MACD steps draw a legend with
    // values.
    auto withMacd = [&](std::vector<CandleStick_ReplyCandleStick> bars) {
        auto m = model(std::move(bars));
        m->setIndicatorArray({indicatorLine("MACD", {1, -2}), indicatorLine("DIFF", {3, 4}), indicatorLine("DEA", {5, 6})});
        m->setTypeIdx(2);
        return m;
    };
    struct Step {
        int64_t indicator;
        std::shared_ptr<KLineModel> m;
    } steps[] = {
        {kIndicatorMACD, withMacd(candles(10))},
        {kIndicatorVolume, model({candle(1, 10000, 10000, 10000, 10000, 10000, 0)})},
        {kIndicatorMACD, withMacd(candles(40))},
        {kIndicatorVolume, model(candles(25))},
    };
    // The kept chart runs through every step, and the panel type and bar count change between
    // steps. After each step, a fresh chart drawn once with the same inputs must have the same
    // views in the same order, label for label, and every kept label must still sit in the kept
    // chart.
    auto kept = chart(2, {568, 320});
    RecordingCanvas canvas;
    for (const Step& step : steps) {
        kept->setIndicatorType(step.indicator);
        kept->drawKLine(step.m);
        kept->displayPass(canvas);
        auto fresh = chart(2, {568, 320});
        fresh->setIndicatorType(step.indicator);
        fresh->drawKLine(step.m);
        fresh->displayPass(canvas);
        ASSERT_EQ(kept->passViews().size(), fresh->passViews().size());
        for (size_t i = 0; i < fresh->passViews().size(); ++i) {
            auto* a = dynamic_cast<Label*>(kept->passViews()[i].get());
            auto* b = dynamic_cast<Label*>(fresh->passViews()[i].get());
            ASSERT_EQ(a == nullptr, b == nullptr) << i;
            if (!a) continue;
            EXPECT_EQ(a->text(), b->text()) << i;
            EXPECT_EQ(a->attributedText(), b->attributedText()) << i;
            EXPECT_EQ(a->font(), b->font()) << i;
            EXPECT_EQ(a->textColor(), b->textColor()) << i;
            EXPECT_EQ(a->frame(), b->frame()) << a->text();
            EXPECT_EQ(a->superview(), kept.get());
        }
    }
}

// Cases give open, close and previous close. A rising bar takes C1 and a falling one C2. A bar
// that opens at its close is C2 when the previous close is higher and C1 otherwise. Its volume is
// C1 only when the previous close is lower.
TEST_F(CandleStickView, CandleAndVolumeColours) {
    struct Case {
        uint32_t open, close, previous;
        Color candle, volume;
    } cases[] = {
        {10200, 10000, 10000, C2Color(), C2Color()}, {10000, 10200, 10000, C1Color(), C1Color()},
        {10000, 10000, 10000, C1Color(), C2Color()}, {10000, 10000, 10100, C2Color(), C2Color()},
        {10000, 10000, 9900, C1Color(), C1Color()},
    };
    for (const Case& c : cases) {
        auto v = chart(2, {568, 320});
        // Two bars so the scale has a range.
        v->drawKLine(model({candle(2, c.open, 10500, 9500, c.close, c.previous), candle(1, 10000, 11000, 9000, 10000, 10000)}));
        RecordingCanvas canvas;
        drawCandles(canvas, v->panes(), v->layout());
        // Each of the two bars draws a body and a wick, four strokes in all. At the second bar's
        // x, the stroke 0.5 wide is the wick and the other is the body.
        ASSERT_EQ(canvas.strokes().size(), 4u);
        const RecordedStroke *body = nullptr, *wick = nullptr;
        for (const auto& s : canvas.strokes())
            if (s.from.x == v->panes().candles[1].open.x) (s.style.width == 0.5 ? wick : body) = &s;
        ASSERT_TRUE(body && wick);
        EXPECT_EQ(body->style.color, c.candle) << c.open << "/" << c.close << "/" << c.previous;
        EXPECT_EQ(wick->style.color, c.candle);
        EXPECT_EQ(body->style.width, v->kLineWidth());
        // A flat bar's body still has a height of 0.45 points, so it stays visible.
        if (c.open == c.close) { EXPECT_NEAR(body->to.y - body->from.y, 0.45, 1e-9); }
        EXPECT_EQ(v->panes().volumes[1].color, c.volume);
    }
}

// The grid is one solid line and five dashed ones; the dashed lines are 0.5 wide in B5ColorNew.
TEST_F(CandleStickView, GridLinesAndTheSkipRule) {
    auto v = chart(1);
    v->drawKLine(model(candles(5)));
    RecordingCanvas canvas;
    drawGrid(canvas, v->panes());
    ASSERT_EQ(canvas.strokes().size(), 6u);  // one solid, five dashed
    EXPECT_FALSE(canvas.strokes()[0].style.dashed);
    EXPECT_TRUE(canvas.strokes()[1].style.dashed);
    EXPECT_EQ(canvas.strokes()[1].style.width, 0.5);
    EXPECT_EQ(canvas.strokes()[1].style.color, B5ColorNew());

    // A point outside the panel is left out and its neighbours joined.
    CandleLayout L = v->layout();
    RecordingCanvas lines;
    // The point at (13, 1e9) lies far outside the panel. The expected two strokes end the first at
    // x 9 and join x 9 directly to x 17, passing over the dropped point.
    drawSeries(lines, {{MA5Color(), {{1, 10}, {5, 0}, {9, 20}, {13, 1e9}, {17, 30}}}}, L, 0);
    ASSERT_EQ(lines.strokes().size(), 2u);
    EXPECT_EQ(lines.strokes()[0].to.x, 9);
    EXPECT_EQ(lines.strokes()[1].from.x, 9);
    EXPECT_EQ(lines.strokes()[1].to.x, 17);
}

// Dumorel values -25000 to 50000 must label 5.00 and -2.50 and must not label their midpoint 1.25.
// KDJ must label 99.80 and 0.20 with 50.00 between them. MACD with no reply must show 0.0 three
// times.
TEST_F(CandleStickView, LowerPanelLabels) {
    struct Case {
        int64_t type;
        std::vector<line> lines;
        bool withReply;
        std::vector<std::string> want, absent;
    } cases[] = {
        {kIndicatorDumorel, {indicatorLine("超户", {-25000, 50000}), indicatorLine("累计", {0, 1})}, true, {"5.00", "-2.50"}, {"1.25"}},
        {kIndicatorKDJ, {indicatorLine("K", {20, 9980})}, true, {"99.80", "50.00", "0.20"}, {}},
        {kIndicatorMACD, {}, false, {"0.0"}, {}},
    };
    for (const Case& c : cases) {
        auto v = chart(2, {568, 320});
        auto m = model(candles(2));
        if (c.withReply) m->setIndicatorArray(c.lines);
        v->setIndicatorType(c.type);
        v->drawKLine(m);
        RecordingCanvas canvas;
        v->displayPass(canvas);
        auto texts = passTexts(*v);
        for (const auto& w : c.want) EXPECT_NE(std::find(texts.begin(), texts.end(), w), texts.end()) << w;
        for (const auto& a : c.absent) EXPECT_EQ(std::find(texts.begin(), texts.end(), a), texts.end()) << a;
        if (!c.withReply) { EXPECT_EQ(std::count(texts.begin(), texts.end(), "0.0"), 3); }
    }
}

// The first bar spans 9.00 to 12.00, so the price axis must read 12.00 down to 9.00. Its volume
// 123456789 shows as 1.2亿, and its date 20150528 as 2015/05.
TEST_F(CandleStickView, PriceAndDateLabelsAndConstantViews) {
    auto v = chart(2, {568, 320});
    auto m = model({candle(20150528, 10000, 12000, 9000, 11000, 10000, 123456789), candle(20150527, 10000, 10000, 10000, 10000, 10000)});
    v->drawKLine(m);
    RecordingCanvas canvas;
    v->displayPass(canvas);
    auto texts = passTexts(*v);
    for (const char* w : {"12.00", "11.00", "10.00", "9.00", "成交量", "1.2亿", "2015/05"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), w), texts.end()) << w;
    // A second pass must not add views, so pass labels are reused rather than stacked.
    const size_t views = v->subviews().size();
    v->displayPass(canvas);
    EXPECT_EQ(v->subviews().size(), views);

    // The lowest price, the lower panel's legend and its value (volume, then MACD's top) never
    // cover each other, however low the band between the panels is.
    for (std::int64_t indicator : {kIndicatorVolume, kIndicatorMACD}) {
        // A chart only 280 high squeezes the band between the panels. Every non-empty label above
        // y 280 is checked against every other for overlap, for both the volume and the MACD
        // panel.
        auto wide = chart(2, {540, 280});
        wide->setIndicatorType(indicator);
        m->setIndicatorArray({indicatorLine("MACD", {1, -2}), indicatorLine("DIFF", {3, 4}), indicatorLine("DEA", {5, 6})});
        wide->drawKLine(m);
        wide->displayPass(canvas);
        std::vector<Rect> frames;
        for (const auto& view : wide->passViews())
            if (auto* l = dynamic_cast<Label*>(view.get()); l && !l->text().empty() && l->frame().y() < 280) frames.push_back(l->frame());
        for (std::size_t i = 0; i < frames.size(); ++i)
            for (std::size_t j = i + 1; j < frames.size(); ++j)
                EXPECT_FALSE(frames[i].intersects(frames[j])) << indicator << ": " << i << " and " << j;
    }
}

// The grid and series are kept as pixels between frames: after a new model, a pan, a resize or a
// new scale the chart shows what a chart drawing afresh shows (never the kept pixels of before),
// and a long press draws neither layer again.
TEST_F(CandleStickView, KeptLayersNeverShowStalePixels) {
    // Renders a view into a white bitmap of its size times the scale, so a scale change also
    // changes the bitmap's pixel size.
    auto shot = [](View& v, double scale) {
        auto b = std::make_unique<Bitmap>(static_cast<int>(v.bounds().width() * scale),
                                          static_cast<int>(v.bounds().height() * scale), scale);
        b->clear(Color::white());
        GraphicsContext ctx(*b);
        v.render(ctx);
        return b;
    };
    // Equal but for the rounding of blending kept pixels (at most 1 in 255).
    auto same = [](Bitmap& a, Bitmap& b) {
        if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight()) return false;
        // Every byte of each row is compared, stride included.
        for (size_t i = 0; i < static_cast<size_t>(a.stride()) * a.pixelHeight(); ++i)
            if (std::abs(a.data()[i] - b.data()[i]) > 1) return false;
        return true;
    };
    auto first = model(candles(300)), second = model(candles(120));
    // The same chart through the same steps, drawing every frame afresh.
    auto kept = chart(2, {568, 300}), twin = chart(2, {568, 300});
    // The twin draws every frame afresh and gives the reference picture for each step.
    twin->gridLayer()->setCachesDrawing(false);
    twin->seriesLayer()->setCachesDrawing(false);
    struct Step {
        const char* name;
        std::shared_ptr<KLineModel> m;
        int64_t slider;
        Size size;
        double scale;
    };
    // Each step changes one thing, in turn the model, the slider, the size and the render scale,
    // on top of the steps before.
    const Step steps[] = {{"first model", first, 0, {568, 300}, 2},
                          {"new model", second, 0, {568, 300}, 2},
                          {"pan", second, 40, {568, 300}, 2},
                          {"resize", second, 40, {500, 280}, 2},
                          {"scale", second, 40, {500, 280}, 3}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        for (auto& v : {kept, twin}) {
            // The frame is set only when the size differs.
            if (v->bounds().size != step.size) v->setFrame({{0, 0}, step.size});
            v->setSliderNumber(step.slider);
            v->drawKLine(step.m);
        }
        auto want = shot(*twin, step.scale);
        // Three frames per step: the kept chart must match on the first frame and keep matching
        // when it reuses its kept pixels.
        for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(same(*shot(*kept, step.scale), *want)) << "frame " << frame;
    }
    // Record counts are taken before the long press. After the press moves twice and the chart
    // renders, neither layer may have recorded again, while the crosshair shows.
    const int grid = kept->gridLayer()->drawingCache()->recordCount();
    const int series = kept->seriesLayer()->drawingCache()->recordCount();
    kept->touchLongAction(GestureRecognizer::State::Began, {100, 50});
    for (double x : {120.0, 140.0}) {
        kept->touchLongAction(GestureRecognizer::State::Changed, {x, 50});
        shot(*kept, 3);
    }
    EXPECT_FALSE(kept->crosshairLine()->isHidden());
    EXPECT_EQ(kept->gridLayer()->drawingCache()->recordCount(), grid);
    EXPECT_EQ(kept->seriesLayer()->drawingCache()->recordCount(), series);
}

// The detail page replaces the model on every reply and lets the old one go. The layers keep what
// they drew to tell whether to draw again; that copy must not read the released model, and a bar
// that opens at its close (same points) takes its new colour from the new previous close.
TEST_F(CandleStickView, AReplyReplacingTheModelRedrawsFromTheNewOneAlone) {
    auto v = chart(2, {568, 300});
    auto shot = [&] {
        auto b = std::make_unique<Bitmap>(568 * 3, 300 * 3, 3);
        b->clear(Color::white());
        GraphicsContext ctx(*b);
        v->render(ctx);
        return b;
    };
    // Bar 1 opens and closes at 10.00; its previous close decides its colour.
    auto reply = [](uint32_t previous) {
        return model({candle(20150528, 10000, 10100, 9900, 10000, previous), candle(20150527, 10000, 11000, 9000, 10000, 10000)});
    };
    // The first reply has previous close 9900 and the second 10100, so the flat bar's colour must
    // follow the second reply and come out C2.
    v->drawKLine(reply(9900));
    shot();
    v->drawKLine(reply(10100));  // the first model is released here
    auto picture = shot();
    const CandleEntry& flat = v->panes().candles[1];
    // The body of a flat bar is half a point high, under the open.
    const Color body = picture->colorAt({flat.open.x + 0.5, flat.open.y + v->layout().upperTop() + 0.25});
    EXPECT_NEAR(body.r, C2Color().r, 0.02);
    EXPECT_NEAR(body.g, C2Color().g, 0.02);
    EXPECT_NEAR(body.b, C2Color().b, 0.02);
}

TEST_F(CandleStickView, PanByWholeBarsAndPinch) {
    auto v = chart(2, {568, 320});
    v->setIsDetailView(true);
    auto m = model(candles(400));
    v->drawKLine(m);
    ASSERT_EQ(v->kLineWidth(), 3);
    // Bars are 3 points wide with 1 point between, 4 points per bar. A pan moves the slider by
    // whole bars: 10 points is 2.5 bars and gives 2, while from a fresh start 3 points gives 0 and
    // 4 gives 1.
    v->beginPan({100, 50});
    v->panTo({110, 50});  // 2.5 bars
    EXPECT_EQ(v->sliderNumber(), 2);
    v->beginPan({100, 50});
    v->setSliderNumber(0);
    v->panTo({103, 50});
    EXPECT_EQ(v->sliderNumber(), 0);
    v->panTo({104, 50});
    EXPECT_EQ(v->sliderNumber(), 1);

    // Moving left lowers the slider: from 5, 6 points left moves one bar and 8 points moves two.
    v->setSliderNumber(5);
    v->beginPan({100, 50});
    v->panTo({94, 50});  // 1.5 bars to the left: one bar, the half stays under the finger
    EXPECT_EQ(v->sliderNumber(), 4);
    v->panTo({92, 50});  // the other half: one more
    EXPECT_EQ(v->sliderNumber(), 3);
    // A drag far to the right stops at 400 minus the bars on screen, which shows the oldest bar.
    v->panTo({500, 50});
    v->panTo({100000, 50});
    EXPECT_EQ(v->sliderNumber(), 400 - m->kCount());  // stops at the oldest bar

    // A 1.2 pinch takes a width of 10 to 11, not 12, and a factor of 4 stops at the maximum of 20.
    v->setKLineWidth(10);
    v->zoomBy(1.2);
    EXPECT_DOUBLE_EQ(v->kLineWidth(), 11);
    v->zoomBy(4);
    EXPECT_EQ(v->kLineWidth(), 20);

    // Nothing pans or zooms in the game, or before a model.
    auto empty = chart(2, {568, 320});
    // With no model the chart keeps slider 0 and width 3 through both a pinch and a pan.
    empty->setIsDetailView(true);
    empty->zoomBy(2);
    empty->panTo({300, 0});
    EXPECT_EQ(empty->sliderNumber(), 0);
    EXPECT_EQ(empty->kLineWidth(), 3);
}

TEST_F(CandleStickView, LongPressShowsTheBarAndEndsCleanly) {
    // Runs once ending the press with a lift and once with a cancel.
    for (auto end : {GestureRecognizer::State::Ended, GestureRecognizer::State::Cancelled}) {
        auto v = chart(2, {568, 320});
        v->drawKLine(model({candle(20150528, 10000, 10500, 9800, 10200, 10000), candle(20150527, 9000, 12000, 9000, 9000, 9000)}));
        // A press left of the chart snaps to the first bar, the older one dated 20150527. A move
        // past the right edge snaps to the last bar.
        v->touchLongAction(GestureRecognizer::State::Began, {-10, 50});
        ASSERT_TRUE(v->crosshairLine());
        EXPECT_EQ(v->crosshairLine()->frame().x(), v->panes().candles[0].close.x);
        EXPECT_EQ(v->crosshairLabel()->text(), "2015-05-27");
        v->touchLongAction(GestureRecognizer::State::Changed, {1000, 50});
        EXPECT_EQ(v->crosshairLabel()->text(), "2015-05-28");
        EXPECT_FALSE(v->valueBarView()->isHidden());
        const auto& labels = v->valueBarLabels();
        // Six value labels, of which labels 1 to 5 are checked. Against the previous close of
        // 10.00, the high and close take C1, the low takes C2 and the equal open takes T2. The
        // change (10.20 − 10.00) / 10.00 reads 2.00% in C1. Each colour run covers only the value
        // after the prefix.
        ASSERT_EQ(labels.size(), 6u);
        struct Want {
            int label;
            std::string text;
            Color color;
        } wants[] = {{1, "高:10.50", C1Color()}, {2, "开:10.00", T2Color()}, {3, "低:9.80", C2Color()},
                     {4, "收:10.20", C1Color()}, {5, "涨幅:2.00%", C1Color()}};
        for (const Want& w : wants) {
            const auto& s = labels[w.label]->attributedText();
            ASSERT_TRUE(s);
            EXPECT_EQ(s->text(), w.text);
            ASSERT_EQ(s->runs().size(), 1u);
            EXPECT_EQ(s->runs()[0].attributes.color, w.color) << w.text;
            EXPECT_EQ(s->runs()[0].start + s->runs()[0].length, w.text.size());  // the value, not the prefix
        }
        v->touchLongAction(end, {1000, 50});
        // A cancelled press changes nothing; only a lifted finger takes the crosshair away.
        const bool cancelled = end == GestureRecognizer::State::Cancelled;
        EXPECT_EQ(static_cast<bool>(v->crosshairLine()), cancelled);
        EXPECT_EQ(v->valueBarView()->isHidden(), !cancelled);
        // A later real lift, after either kind of end, must leave no crosshair and a hidden value
        // bar.
        v->touchLongAction(GestureRecognizer::State::Ended, {1000, 50});
        EXPECT_FALSE(v->crosshairLine());
        EXPECT_TRUE(v->valueBarView()->isHidden());
    }
}

// The in-page chart's press shows the crosshair and an empty value bar: its layout has no value labels.
TEST_F(CandleStickView, InPagePressShowsNoValueLabels) {
    // Type 1 is the in-page chart; its press shows the value bar but puts nothing in it.
    auto v = chart(1);
    v->drawKLine(model(candles(30)));
    v->touchLongAction(GestureRecognizer::State::Began, {100, 50});
    ASSERT_TRUE(v->crosshairLabel());
    EXPECT_FALSE(v->valueBarView()->isHidden());
    EXPECT_TRUE(v->valueBarLabels().empty());
    EXPECT_TRUE(v->valueBarView()->subviews().empty());
}

TEST_F(CandleStickView, BuySellIconsAndTheirSwitch) {
    // Runs on a base and a large screen. Preferences are emptied each round, so a BS switch stored
    // in the first round cannot change the second.
    for (auto profile : {DeviceProfile::base(), DeviceProfile::large()}) {
        test::ScopedDeviceProfile scope(profile);
        Preferences::standard().removeAll();
        auto v = chart(2, {568, 320});
        auto m = model({candle(20150528, 10000, 10500, 9800, 10200, 10000), candle(20150527, 9000, 12000, 9000, 9000, 9000)});
        auto point = [](uint32_t t, const char* flag) { return plr_replyplr_item::builder().setDatetime(t).setBsFlag(flag).build(); };
        // Of four points, the one dated 20990101 has no bar, and only two icons are expected.
        m->setPlrArray({point(20150528, "-1"), point(20150527, "1"), point(20150527, "2"), point(20990101, "1")});
        v->drawKLine(m);
        // The button stays hidden until a display pass builds the icons.
        EXPECT_TRUE(v->bsButton()->isHidden());
        RecordingCanvas canvas;
        v->displayPass(canvas);
        ASSERT_EQ(v->bsArray().size(), 2u);
        EXPECT_FALSE(v->bsButton()->isHidden());
        EXPECT_EQ(v->bsButton()->currentTitle(), "显示 BS");
        EXPECT_TRUE(v->bsArray()[0]->isHidden());
        // The first icon stands over the newest bar's high, 3 points up on base screens and 4 on
        // large ones, and 5 points left of the bar's centre.
        const double sell = profile.screenClass() == ScreenClass::Large ? -4 : -3;
        EXPECT_EQ(v->bsArray()[0]->frame().y(), v->panes().candles[1].high.y + sell);
        EXPECT_EQ(v->bsArray()[0]->frame().x(), v->panes().candles[1].high.x - 5);

        // Toggling shows the icons, changes the button title and stores true under ShowOrHideBS.
        v->toggleBS();
        EXPECT_EQ(v->bsButton()->currentTitle(), "隐藏 BS");
        EXPECT_FALSE(v->bsArray()[0]->isHidden());
        EXPECT_EQ(Preferences::standard().value("ShowOrHideBS"), Value(true));
    }
}

TEST_F(CandleStickView, GameRoundMarksOnceAndNewRoundClears) {
    auto v = chart(2, {667, 375});
    v->setIsDetailView(true);
    v->setKLineWidth(6);
    v->setKLinePadding(1);
    v->setIsOrvantis(true);
    // Before any model, an initial slider of 300 with 6-point bars and 1-point padding on a
    // 667-wide chart gives a slider of 204.
    v->setInitSliderNumber(300);
    EXPECT_EQ(v->sliderNumber(), 204);

    auto m = gameModel();
    ASSERT_TRUE(m);
    v->setInitSliderNumber(static_cast<int64_t>(m->totalData().size()));
    v->drawKLine(m);
    RecordingCanvas canvas;
    v->displayPass(canvas);
    EXPECT_TRUE(v->passViews().size() > 0);
    EXPECT_TRUE(v->orvantisMarks().empty());  // nothing before the game starts

    // Each press moves one bar forward by lowering the slider, sets the round's flags and redraws.
    // Buy, two holds and a sell give a buy mark, a sell mark and four held bars.
    auto press = [&](bool hold, bool watch) {
        v->setSliderNumber(v->sliderNumber() - 1);
        v->setIsStart(true);
        v->setIsHold(hold);
        v->setIsWatch(watch);
        v->drawKLine(m);
        v->displayPass(canvas);
    };
    press(true, false);  // buy
    press(true, true);   // hold
    press(true, true);   // hold
    press(false, false);  // sell
    ASSERT_EQ(v->orvantisMarks().size(), 2u);
    EXPECT_TRUE(v->orvantisMarks()[0].bPoint);
    EXPECT_FALSE(v->orvantisMarks()[1].bPoint);
    EXPECT_EQ(v->orvantisHeldBars().size(), 4u);
    auto markers = [&] {
        int icons = 0;
        for (const auto& view : v->passViews())
            if (dynamic_cast<ImageView*>(view.get())) ++icons;
        return std::pair{icons, static_cast<int>(v->heldBarBands().size())};
    };
    EXPECT_EQ(markers(), std::pair(2, 4));
    // The four held bars are neighbours: their bands touch and are filled as one rectangle, under
    // the grid, in the shading's own colour where nothing opaque lies under the chart.
    const auto& bands = v->heldBarBands();
    // Neighbouring bands touch, each starting where the one before ends.
    for (size_t i = 1; i < bands.size(); ++i) EXPECT_DOUBLE_EQ(bands[i].minX(), bands[i - 1].maxX());
    canvas.clear();
    v->displayPass(canvas);
    ASSERT_FALSE(canvas.fills().empty());
    // The first fill is the held-bar shading. It must span from the first band's left to the last
    // band's right within half a point, and be as tall as a band within a point.
    const auto& shading = canvas.fills().front();
    EXPECT_EQ(shading.color, MinuteBackgroundColor());
    ASSERT_EQ(shading.points.size(), 4u);
    EXPECT_NEAR(shading.points[0].x, bands.front().minX(), 0.5);
    EXPECT_NEAR(shading.points[1].x, bands.back().maxX(), 0.5);
    EXPECT_NEAR(shading.points[2].y - shading.points[0].y, bands.front().height(), 1);
    const size_t views = v->subviews().size();
    v->drawKLine(m);  // an extra pass (a pinch, an expose) adds nothing
    v->displayPass(canvas);
    v->displayPass(canvas);
    EXPECT_EQ(markers(), std::pair(2, 4));
    EXPECT_EQ(v->subviews().size(), views);

    // Reinitialising the chart clears the marks and held bars. After a pass the chart holds two
    // fewer views, the two mark icons.
    v->initViewWithType(2);
    v->setIsOrvantis(true);
    EXPECT_TRUE(v->orvantisMarks().empty());
    EXPECT_TRUE(v->orvantisHeldBars().empty());
    v->drawKLine(m);
    v->displayPass(canvas);
    EXPECT_EQ(v->subviews().size(), views - 2);  // the same legend and button, no marks
    EXPECT_TRUE(v->heldBarBands().empty());
}

// The shading is opaque where the chart stands on an opaque background: the shading's colour laid
// over that background, so one fill replaces a translucent blend over every bar.
TEST_F(CandleStickView, HeldBarShadingLiesOverWhatTheChartStandsOn) {
    // With nothing opaque under the chart, the shade keeps its own colour and alpha. Over an
    // opaque white parent, or over the chart's own grey, it becomes that colour mixed with the
    // opaque shade by the shade's alpha. A half-transparent parent counts as nothing under the
    // chart.
    const Color shade = MinuteBackgroundColor(), white = Color::white(), grey = Color::rgb255(200, 200, 200);
    struct Case {
        const char* name;
        Color chartBackground, parentBackground, want;
    } cases[] = {
        {"nothing under it", Color::clear(), Color::clear(), shade},
        {"a white parent", Color::clear(), white, white.mixedWith(shade.withAlpha(1), shade.a)},
        {"its own grey", grey, white, grey.mixedWith(shade.withAlpha(1), shade.a)},
        {"a translucent parent", Color::clear(), white.withAlpha(0.5), shade},
    };
    for (const auto& c : cases) {
        auto parent = std::make_shared<View>(Rect{0, 0, 667, 375});
        parent->setBackgroundColor(c.parentBackground);
        auto v = chart(2, {667, 375});
        parent->addSubview(v);
        v->setBackgroundColor(c.chartBackground);
        v->setIsOrvantis(true);
        auto m = gameModel();
        ASSERT_TRUE(m);
        v->setInitSliderNumber(static_cast<int64_t>(m->totalData().size()));
        v->drawKLine(m);
        v->setSliderNumber(v->sliderNumber() - 1);
        v->setIsStart(true);
        v->setIsHold(true);
        v->drawKLine(m);
        RecordingCanvas canvas;
        v->displayPass(canvas);
        // After one held step on top of the first draw, the test expects two bands to shade.
        ASSERT_EQ(v->heldBarBands().size(), 2u) << c.name;
        EXPECT_EQ(v->heldBarBandColor(), c.want) << c.name;
        EXPECT_EQ(v->heldBarBandColor().a, c.want.a) << c.name;
    }
}

}  // namespace
}  // namespace zt
