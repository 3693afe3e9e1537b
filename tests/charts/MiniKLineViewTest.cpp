/*
 * Exercises MiniKLineView by building a day of minute rows with the helpers below and feeding it
 * through drawKLine. Each test then runs displayPass on a RecordingCanvas and inspects the
 * recorded fills and strokes, the computed panes and layout, and the labels the chart creates.
 * Every test keeps the same order: chart() wires the value bar and the index flag before
 * initViewWithType, then drawKLine, then displayPass, and only then presses through
 * touchLongAction. Types 0, 1 and 2 are what the comments call the mini chart, the page and the
 * landscape, and only type 2 is expected to fill the value bar with labels.
 */
#include "charts/CandleRenderers.h"
#include "charts/MiniKLineView.h"
#include "ui/ColorCustom.h"
#include "views/Label.h"
#include "../ui/ScreenProfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace zt {
namespace {

// Builds one minute row with prices in thousandths, so 10080 reads as 10.08. The amount is derived
// as volume * price / 1000 in integer arithmetic: volume 500 at 10080 gives 5040.
MinuteLine_ReplyMinuteData minute(uint32_t time, uint32_t price, uint32_t ave, uint64_t volume) {
    return MinuteLine_ReplyMinuteData::builder().setTime(time).setPrice(price).setAve(ave).setVolume(volume)
        .setAmount(volume * price / 1000).build();
}

// A day of `count` minutes around 10.00, previous close 10.00.
std::shared_ptr<KLineModel> day(std::vector<MinuteLine_ReplyMinuteData> points, double previous = 10,
                                std::vector<uint32_t> book = {}) {
    auto m = std::make_shared<KLineModel>();
    // The previous close is a double in whole units, so 10 lines up with the rows' price of 10000.
    m->setPreviousValue(previous);
    m->setKLinesArray(std::move(points));
    // The book is set only when it is non-empty, so days built without one leave the model's
    // bid/ask array as it was constructed.
    if (!book.empty()) m->setPbarray(book);
    return m;
}

// Minute i is stamped 93000 + i*100, so i = 1 is 93100. Prices alternate between 9.95 for even i
// and 10.10 for odd i. Volume grows by i, so no two minutes carry the same volume.
std::vector<MinuteLine_ReplyMinuteData> minutes(int count, uint64_t volume = 100) {
    std::vector<MinuteLine_ReplyMinuteData> out;
    for (int i = 0; i < count; ++i)
        out.push_back(minute(93000 + i * 100, 10000 + (i % 2 ? 100 : -50), 10000, volume + i));
    return out;
}

std::shared_ptr<MiniKLineView> chart(int type, Size size, bool index = false) {
    // The view's frame is the whole chart and starts at the origin, so layout widths compare
    // directly against touch and label x coordinates.
    auto v = std::make_shared<MiniKLineView>(Rect{{0, 0}, size});
    v->setValueBarView(std::make_shared<View>(Rect{{0, 0}, {size.width, 20}}));
    // The index flag is set before initViewWithType because the layout depends on it at init. The
    // landscape bottomWidth check in MappingAndAxis expects 640 with the flag and 518 without.
    v->setIsBKorZS(index);
    v->initViewWithType(type);
    return v;
}

// Keeps only Label texts, in subview order, so the counts below ignore boxes and other non-label
// views.
std::vector<std::string> texts(const std::vector<std::shared_ptr<View>>& views) {
    std::vector<std::string> out;
    for (const auto& v : views)
        if (auto* l = dynamic_cast<Label*>(v.get())) out.push_back(l->text());
    return out;
}

// Returns the first label whose text matches exactly, or nullptr, which the callers turn into a
// failed ASSERT_TRUE.
Label* labelWithText(const std::vector<std::shared_ptr<View>>& views, const std::string& text) {
    for (const auto& v : views)
        if (auto* l = dynamic_cast<Label*>(v.get()); l && l->text() == text) return l;
    return nullptr;
}

TEST(MiniChart, MappingAndAxis) {
    auto v = chart(1, {320, 161});  // 117 + 44
    // The scale is symmetric about the previous close, using the largest distance from it. Against
    // 10.00, the 10.50 high outweighs the 9.80 low, so the range is 9.50 to 10.50.
    v->drawKLine(day({minute(93000, 9800, 10000, 10), minute(93100, 10500, 10000, 20), minute(93200, 10000, 10000, 0)}));
    const auto& m = *v->currentModel();
    EXPECT_NEAR(m.maxValue(), 10.5, 1e-5);
    EXPECT_NEAR(m.minValue(), 9.5, 1e-5);
    // series[1] is the price line and series[0] the average line, as the dot test below also
    // relies on.
    const auto& price = v->panes().series[1].points;
    EXPECT_EQ(price[1].y, 2);  // the top of the scale, moved inside the view
    // The price span is the view height less 2, scaled by upHeight/(upHeight+downHeight). For
    // 10.00, halfway down, that is 117 * 79.5 / 161, about 57.77.
    EXPECT_NEAR(price[2].y, 117.0 * (0.5 * (161 - 2)) / 161, 1e-4);
    const MiniLayout& L = v->layout();
    // minuteX maps a minute index from 0 to 240 linearly across bottomWidth, so minute 120 (the
    // midday break) sits at the exact middle.
    EXPECT_EQ(L.minuteX(0), 0);
    EXPECT_EQ(L.minuteX(120), L.bottomWidth / 2);
    EXPECT_EQ(L.minuteX(240), L.bottomWidth);

    // A flat day: every price on the middle line, no division by zero.
    auto flat = chart(1, {320, 161});
    flat->drawKLine(day({minute(93000, 10000, 10000, 5), minute(93100, 10000, 10000, 5)}));
    // With max equal to min, every point falls on the same middle row rather than on a NaN or
    // infinite y.
    for (const auto& p : flat->panes().series[1].points) EXPECT_NEAR(p.y, 117.0 * (0.5 * 159) / 161, 1e-9);

    // More minutes than the axis holds stop at its right end.
    auto many = chart(1, {320, 161});
    many->drawKLine(day(minutes(300)));
    // 300 rows are drawn but the series is capped at kMaxMinuteRows, and the last kept point stays
    // within bottomWidth.
    EXPECT_EQ(many->panes().series[1].points.size(), kMaxMinuteRows);
    EXPECT_LE(many->panes().series[1].points.back().x, many->layout().bottomWidth);

    // The profile switch lasts until the end of the test. Both checks after it measure the
    // landscape at 640 points wide.
    test::ScopedDeviceProfile medium(DeviceProfile::medium());
    // The non-index landscape leaves 122 of the 640 points beside its bottom width, while the
    // index landscape gives all 640 to the chart.
    EXPECT_EQ(chart(2, {640, 320})->layout().bottomWidth, 518);
    EXPECT_EQ(chart(2, {640, 320}, true)->layout().bottomWidth, 640);
}

TEST(MiniChart, PassesDrawWhatTheDayHas) {
    auto v = chart(1, {320, 161});
    // Suspended: no volume all day.
    v->drawKLine(day({minute(93000, 10000, 10000, 0), minute(93100, 10000, 10000, 0)}));
    RecordingCanvas canvas;
    // Zero volume all day gives no fill under the line and no price or average strokes. Each
    // minute still gets a flat volume bar, so the axis keeps its 8 labels.
    v->displayPass(canvas);
    EXPECT_TRUE(canvas.fills().empty());
    int lines = 0, bars = 0;
    for (const auto& s : canvas.strokes()) {
        if (s.style.color == MinuteColor() || s.style.color == AVGColor()) ++lines;
        if (s.style.color == B6Color()) {
            ++bars;
            EXPECT_EQ(s.from.y, s.to.y);  // zero height
        }
    }
    EXPECT_EQ(lines, 0);
    EXPECT_EQ(bars, 2);
    EXPECT_EQ(v->passLabels().size(), 8u);

    // A trading day: one fill under the price line, the largest volume up to the lower panel's top.
    auto t = chart(2, {568, 300});
    // A 30-minute day with a 20-entry book, all entries at 10000, so the landscape builds its side
    // panel.
    t->drawKLine(day(minutes(30), 10, std::vector<uint32_t>(20, 10000)));
    RecordingCanvas c2;
    t->displayPass(c2);
    ASSERT_EQ(c2.fills().size(), 1u);
    EXPECT_EQ(c2.fills()[0].color, MinuteBackgroundColor());
    double highest = 1e9;
    for (const auto& s : c2.strokes())
        if (s.style.color == B6Color()) highest = std::min(highest, s.to.y);
    EXPECT_NEAR(highest, t->layout().upper(), 1e-9);
    const size_t views = t->subviews().size();
    // In the panel order checked in BidAskPanel, there are 3 boxes first, then 10 rows of three
    // labels, then three more views.
    EXPECT_EQ(t->panelViews().size(), 36u);
    // Repeated passes must replace their labels and panel views, not stack new ones, so the
    // subview count and both view lists stay fixed.
    t->displayPass(c2);
    t->displayPass(c2);
    EXPECT_EQ(t->subviews().size(), views);
    EXPECT_EQ(t->passLabels().size(), 8u);
    EXPECT_EQ(t->panelViews().size(), 36u);
}

// The first minute after the open, alone, makes no line: its price and its average show as dots
// whole inside the plot's edges (its price stands at the top or the foot of its own scale, on the
// edge or the panel's line), and its volume bar stands inside the chart's edge line, in the mini
// chart, the page and the landscape.
TEST(MiniChart, TheFirstMinuteAloneShowsAsDotsAndAVolumeBar) {
    const struct {
        int type;
        uint32_t price;
    } cases[] = {{0, 10080}, {1, 10080}, {2, 10080}, {0, 9920}, {1, 9920}, {2, 9920}};
    for (const auto [type, price] : cases) {
        SCOPED_TRACE(std::to_string(type) + (price > 10000 ? ", rising" : ", falling"));
        auto v = chart(type, {568, 300});
        // A single minute with its average halfway to the close: (10080 + 10000) / 2 = 10040.
        v->drawKLine(day({minute(93000, price, (price + 10000) / 2, 500)}, 10, std::vector<uint32_t>(20, 10000)));
        RecordingCanvas canvas;
        v->displayPass(canvas);
        const MiniLayout& L = v->layout();
        for (const Color& color : {MinuteColor(), AVGColor()}) {
            // A dot is recognised as a fill in the line's own colour. No other fill in that colour
            // is expected when only one minute exists.
            const auto dot = std::find_if(canvas.fills().begin(), canvas.fills().end(), [&](const auto& f) { return f.color == color; });
            ASSERT_NE(dot, canvas.fills().end()) << "no dot of the line";
            double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
            for (const Point& p : dot->points) {
                left = std::min(left, p.x), right = std::max(right, p.x);
                top = std::min(top, p.y), bottom = std::max(bottom, p.y);
            }
            // The dot must span more than one point each way, so it reads as a dot and not as a
            // clipped sliver.
            EXPECT_GT(right - left, 1.0);
            EXPECT_GT(bottom - top, 1.0);
            // Every bound is kept one point inside the edge line, the top edge and the line under
            // the prices at upper().
            EXPECT_GE(left, L.leftWidth + 1) << "on the chart's edge line";
            EXPECT_GE(top, 1) << "on the chart's top edge";
            EXPECT_LE(bottom, L.upper() - 1) << "on the line under the prices";
            // The dot must straddle the y of its own series' first point, so it is centred on the
            // plotted value.
            const double y = color == MinuteColor() ? v->panes().series[1].points[0].y : v->panes().series[0].points[0].y;
            EXPECT_LT(top, y);
            EXPECT_GT(bottom, y);
        }
        int bars = 0;
        for (const auto& s : canvas.strokes()) {
            // Volume bars are vertical B6 strokes; B6 strokes that are not vertical are skipped.
            if (s.style.color != B6Color() || s.from.x != s.to.x) continue;
            ++bars;
            EXPECT_GE(s.from.x, L.leftWidth + 1) << "on the chart's edge line";
            // The single bar must be taller than a point even though it is the only volume on the
            // day.
            EXPECT_GT(std::abs(s.from.y - s.to.y), 1.0);
        }
        EXPECT_EQ(bars, 1);
    }
}

// The next minutes on a narrow plot: a line shorter than the dot (3 points) keeps its newest price
// as a dot, the line lying mostly under the edge line; once the line is longer than the dot no dot
// is drawn, in the page and the landscape.
TEST(MiniChart, ALineShorterThanADotKeepsADotAtItsNewestPrice) {
    for (const int type : {1, 2}) {
        auto v = chart(type, {568, 300});
        std::set<bool> seen;
        // The same view is redrawn with growing days, so one view must switch from drawing the dot
        // to dropping it.
        for (const int count : {2, 3, 4, 30}) {
            SCOPED_TRACE("type " + std::to_string(type) + ", " + std::to_string(count) + " minutes");
            v->drawKLine(day(minutes(count), 10, std::vector<uint32_t>(20, 10000)));
            RecordingCanvas canvas;
            v->displayPass(canvas);
            const auto dot = std::find_if(canvas.fills().begin(), canvas.fills().end(),
                                          [&](const auto& f) { return f.color == MinuteColor(); });
            const auto& line = v->panes().series[1].points;
            // The line counts as shorter than the dot while its first and last points are less
            // than 3 points apart horizontally.
            const bool shorter = line.back().x - line.front().x < 3;
            seen.insert(shorter);
            // The dot appears exactly when the line is shorter, which checks both directions at
            // once.
            ASSERT_EQ(dot != canvas.fills().end(), shorter);
            if (!shorter) continue;
            double top = 1e9, bottom = -1e9, left = 1e9;
            for (const Point& p : dot->points) top = std::min(top, p.y), bottom = std::max(bottom, p.y), left = std::min(left, p.x);
            EXPECT_LT(top, line.back().y);
            EXPECT_GT(bottom, line.back().y);
            EXPECT_GE(left, v->layout().leftWidth + 1) << "on the chart's edge line";
        }
        // Both outcomes must occur, or the counts never crossed the dot's width and only one
        // branch was tested.
        EXPECT_EQ(seen.size(), 2u) << "the minutes do not cross the dot's width";
    }
}

TEST(MiniChart, LabelsBeforeAndAfterAModel) {
    auto v = chart(2, {568, 300});
    RecordingCanvas canvas;
    // displayPass runs with no model at all. The labels it leaves are read after the grid checks
    // below.
    v->displayPass(canvas);
    // The grid is drawn before the first model, in every layout.
    for (int type : {0, 1, 2}) {
        RecordingCanvas grid;
        auto empty = chart(type, {320, 200});
        empty->displayPass(grid);
        EXPECT_FALSE(empty->panes().fullLines.empty()) << type;
        // Before any model, every full and dashed grid line is stroked, so the stroke count is at
        // least their sum.
        EXPECT_GE(grid.strokes().size(), empty->panes().fullLines.size() + empty->panes().dashedLines.size()) << type;
    }
    auto before = texts(v->passLabels());
    // With no model, both ends of the percentage axis read 0.00%, three axis labels stay empty,
    // and the three session times still show.
    EXPECT_EQ(std::count(before.begin(), before.end(), "0.00%"), 2);
    EXPECT_EQ(std::count(before.begin(), before.end(), ""), 3);
    for (const char* t : {"9:30", "11:30/13:00", "15:00"}) EXPECT_NE(std::find(before.begin(), before.end(), t), before.end());
    auto panel = texts(v->panelViews());
    EXPECT_EQ(std::count(panel.begin(), panel.end(), "--"), 10);
    // The latest price reads 0.00 in T2Color, the colour the tests use for no change.
    Label* latest = labelWithText(v->panelViews(), "0.00");
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->textColor(), T2Color());
}

// A day at the previous close, at prices a float cannot hold exactly (rows keep floats, the
// previous close is a double): the line lies on the middle row and every price and change shows as
// unchanged, traded or suspended.
TEST(MiniChart, AFlatDayShowsUnchangedAtPricesFloatsCannotHold) {
    struct Case {
        uint32_t thousandths;
        double previous;
        uint64_t volume;
        std::string price;
    } cases[] = {{52490, 52.49, 300, "52.49"}, {10330, 10.33, 300, "10.33"}, {52490, 52.49, 0, "52.49"}};
    // 52.49 and 10.33 have no exact float. The float row widened to double differs slightly from
    // the double close, yet every check below expects unchanged: one row, 0.00%, and T2Color.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.price + (c.volume ? " traded" : " suspended"));
        auto v = chart(2, {568, 240});
        std::vector<MinuteLine_ReplyMinuteData> points;
        for (int i = 0; i < 30; ++i) points.push_back(minute(93000 + i * 100, c.thousandths, c.thousandths, c.volume));
        v->drawKLine(day(points, c.previous, std::vector<uint32_t>(20, c.thousandths)));
        RecordingCanvas canvas;
        v->displayPass(canvas);
        const auto& m = *v->currentModel();
        // Exact equality is required here: the rounding gap must not open a tiny range.
        EXPECT_EQ(m.maxValue(), m.minValue());
        const MiniLayout& L = v->layout();
        // Same middle-row formula as the flat day in MappingAndAxis, taken from the layout instead
        // of fixed numbers.
        const double middle = L.upHeight * (0.5 * (L.viewSize.height - 2)) / (L.upHeight + L.downHeight);
        // ASSERT_DOUBLE_EQ allows only a few ULPs, so every point must land on the middle row
        // itself.
        for (const Point& p : v->panes().series[1].points) ASSERT_DOUBLE_EQ(p.y, middle);
        auto axis = texts(v->passLabels());
        EXPECT_EQ(std::count(axis.begin(), axis.end(), "0.00%"), 2);

        Label* latest = nullptr;
        // Every label showing the price is checked, which covers the book rows and the latest
        // price together.
        for (const auto& view : v->panelViews())
            if (auto* l = dynamic_cast<Label*>(view.get()); l && l->text() == c.price) {
                EXPECT_EQ(l->textColor(), T2Color());  // the book's prices and the latest price
                latest = l;
            }
        ASSERT_TRUE(latest);
        Label* change = labelWithText(v->panelViews(), "0.00%");
        ASSERT_TRUE(change);
        EXPECT_EQ(change->textColor(), T2Color());

        // A press creates five crosshair views. Index 2 is the time tag, 3 the price tag and 4 the
        // change tag, as PressShowsTheMinute also reads them.
        v->touchLongAction(GestureRecognizer::State::Began, {100, 50});
        ASSERT_EQ(v->crosshair().size(), 5u);
        EXPECT_EQ(static_cast<Label&>(*v->crosshair()[3]).textColor(), T2Color());
        EXPECT_EQ(static_cast<Label&>(*v->crosshair()[4]).text(), "0.00%");
        EXPECT_EQ(static_cast<Label&>(*v->crosshair()[4]).textColor(), T2Color());
    }
}

TEST(MiniChart, PressShowsTheMinute) {
    struct Case {
        uint32_t price;
        std::string change;
        Color color;
    } cases[] = {{10250, "2.50%", C1Color()}, {9900, "-1.00%", C2Color()}, {10000, "0.00%", T2Color()}};
    for (const Case& c : cases) {
        auto v = chart(2, {568, 300});
        auto points = minutes(100);
        // Minute 60 is replaced with a 10:30 row carrying a distinct price, an average of 10.01
        // and a large volume. Against the 10.00 close, 10.25 gives 2.50% in C1Color, 9.90 gives
        // -1.00% in C2Color, and 10.00 gives 0.00% in T2Color.
        points[60] = minute(103000, c.price, 10010, 123456789);
        v->drawKLine(day(points, 10, std::vector<uint32_t>(20, 10000)));
        RecordingCanvas canvas;
        v->displayPass(canvas);
        // slot is the width of one minute in points. Pressing at 60.5 slots lands in the middle of
        // minute 60.
        const double slot = v->layout().bottomWidth / 240;
        v->touchLongAction(GestureRecognizer::State::Began, {60.5 * slot, 50});
        ASSERT_EQ(v->crosshair().size(), 5u);
        auto& priceTag = static_cast<Label&>(*v->crosshair()[3]);
        auto& changeTag = static_cast<Label&>(*v->crosshair()[4]);
        EXPECT_EQ(static_cast<Label&>(*v->crosshair()[2]).text(), "10:30");
        EXPECT_EQ(changeTag.text(), c.change);
        EXPECT_EQ(changeTag.textColor(), c.color);
        EXPECT_EQ(priceTag.textColor(), c.color);
        const auto& bar = v->valueBarLabels();
        ASSERT_EQ(bar.size(), 5u);
        const auto& priceText = *bar[1]->attributedText();
        // The value bar's price text has a single attributed run. It covers exactly the price
        // tag's text and starts after the prefix's byte length, since std::string sizes count
        // UTF-8 bytes.
        EXPECT_EQ(priceText.runs().size(), 1u);
        EXPECT_EQ(priceText.text().substr(priceText.runs()[0].start, priceText.runs()[0].length), priceTag.text());
        EXPECT_EQ(priceText.runs()[0].start, std::string("价格:").size());
        // A volume of 123456789 is shown in the scaled, one-decimal form the expected text gives.
        EXPECT_EQ(bar[3]->text(), "成交:123.5万手");
        EXPECT_EQ(bar[4]->text(), "均价:10.01");
        EXPECT_FALSE(v->valueBarView()->isHidden());

        v->touchLongAction(GestureRecognizer::State::Changed, {-30, 50});
        // A finger left of the chart is clamped to x 0 and reports the first minute, 9:30.
        EXPECT_EQ(v->touchViewPoint().x, 0);
        EXPECT_EQ(static_cast<Label&>(*v->crosshair()[2]).text(), "9:30");
        v->touchLongAction(GestureRecognizer::State::Changed, {v->layout().bottomWidth, 50});
        // A finger at the right end snaps the vertical line to the last of the 100 points, not to
        // the finger.
        EXPECT_EQ(v->crosshair()[0]->frame().x(), v->panes().series[1].points[99].x);
        // A cancelled press changes nothing; a lifted finger ends it.
        v->touchLongAction(GestureRecognizer::State::Cancelled, {0, 0});
        EXPECT_EQ(v->crosshair().size(), 5u);
        EXPECT_FALSE(v->valueBarView()->isHidden());
        v->touchLongAction(GestureRecognizer::State::Ended, {0, 0});
        EXPECT_TRUE(v->crosshair().empty());
        EXPECT_TRUE(v->valueBarView()->isHidden());
    }
}

// A press that lasts through new data: the landscape's value bar shows the pressed minute from them
// after the next pass (here the new newest minute, the finger being past the line's end), as a new
// press there would; a new day without points takes the press's views away, and a finger lifted
// then ends the press in every layout.
TEST(MiniChart, APressLastingThroughNewDataShowsTheMinuteFromThem) {
    for (int type : {1, 2}) {
        SCOPED_TRACE(type);
        auto v = chart(type, {568, 300});
        v->drawKLine(day(minutes(60)));
        RecordingCanvas canvas;
        v->displayPass(canvas);
        // One point inside the right end is past the 60-minute line's last point, so the press
        // snaps to the newest minute.
        const Point end{v->layout().bottomWidth - 1, 50};
        v->touchLongAction(GestureRecognizer::State::Began, end);
        ASSERT_EQ(v->crosshair().size(), 5u);
        auto bar = [&] {
            std::vector<std::string> texts;
            for (const auto& label : v->valueBarLabels()) texts.push_back(label->text());
            return texts;
        };
        auto tag = [&] { return static_cast<const Label&>(*v->crosshair()[3]).text(); };
        const auto before = bar();

        auto more = minutes(61);
        // The 61st minute at 10.50 becomes the new newest minute the held press should now report.
        more[60] = minute(103000, 10500, 10100, 999);
        v->drawKLine(day(more));
        v->displayPass(canvas);
        ASSERT_EQ(v->crosshair().size(), 5u);
        if (type == 2) {
            const auto during = bar();
            const std::string tagDuring = tag();
            // Lifting and pressing again at the same spot must give what the surviving press
            // already showed after the pass. The press therefore follows the new data rather than
            // keeping the old minute.
            v->touchLongAction(GestureRecognizer::State::Ended, end);
            v->touchLongAction(GestureRecognizer::State::Began, end);
            EXPECT_EQ(during, bar());
            EXPECT_NE(during, before);
            EXPECT_EQ(during[1], "价格:10.50");
            EXPECT_EQ(tagDuring, tag());
            EXPECT_EQ(tagDuring, "10.50");
            EXPECT_FALSE(v->valueBarView()->isHidden());
        }

        // A new day without points yet.
        v->drawKLine(day({}));
        // On a day with no points, the landscape drops the crosshair and hides the value bar
        // during the pass itself. The lifted finger after that must clear the crosshair in every
        // layout.
        v->displayPass(canvas);
        if (type == 2) {
            EXPECT_TRUE(v->crosshair().empty());
            EXPECT_TRUE(v->valueBarView()->isHidden());
        }
        v->touchLongAction(GestureRecognizer::State::Ended, end);
        EXPECT_TRUE(v->crosshair().empty()) << "the crosshair outlived the lifted finger";
        EXPECT_TRUE(v->valueBarView()->isHidden());
    }
}

// The time tag under a pressed minute reads whole at either end of the day, in the page and in the
// landscape, on every class: centred under the line where there is room, else kept inside the
// chart's width, never over its edge.
TEST(MiniChart, ThePressedMinutesTimeTagStaysInsideTheChart) {
    struct Layout {
        const char* name;
        int type;
        bool index;
    } layouts[] = {{"page", 1, false}, {"landscape", 2, false}, {"landscape of an index", 2, true}};
    struct Minute {
        int at;
        const char* time;
    } ends[] = {{0, "9:30"}, {120, "11:30"}, {240, "15:00"}};
    for (const DeviceProfile& profile : {DeviceProfile::base(), DeviceProfile::medium(), DeviceProfile::large()}) {
        test::ScopedDeviceProfile scoped(profile);
        for (const auto& layout : layouts) {
            // Screen size in points is pixels over scale. The landscape uses the screen height as
            // its width.
            const Size screen{profile.pixelWidth / profile.scale, profile.pixelHeight / profile.scale};
            auto v = chart(layout.type, layout.type == 2 ? Size{screen.height, 240} : Size{screen.width, 161}, layout.index);
            // A whole day: 9:30 to 11:30, then 13:01 to 15:00.
            std::vector<MinuteLine_ReplyMinuteData> points;
            for (int i = 0; i <= 240; ++i) {
                // Index i up to 120 counts from 9:30, so i = 120 is 11:30. Later indexes count
                // from 13:00, so i = 121 is 13:01 and i = 240 is 15:00.
                const int ofDay = i <= 120 ? 9 * 60 + 30 + i : 13 * 60 + (i - 120);
                // The time is packed as hhmm00: 570 minutes gives 9*10000 + 30*100 = 93000.
                points.push_back(minute(static_cast<uint32_t>((ofDay / 60) * 10000 + (ofDay % 60) * 100), 10000 + (i % 2 ? 100 : -50), 10000, 100));
            }
            v->drawKLine(day(points));
            RecordingCanvas canvas;
            v->displayPass(canvas);
            const MiniLayout& L = v->layout();
            for (const auto& end : ends) {
                SCOPED_TRACE(profile.name + ", " + layout.name + ", " + end.time);
                // The quarter-point nudge keeps the finger inside the minute's slot rather than on
                // its boundary.
                const double x = L.minuteX(end.at) + 0.25;
                v->touchLongAction(GestureRecognizer::State::Began, {x, 50});
                ASSERT_EQ(v->crosshair().size(), 5u);
                const auto& tag = static_cast<const Label&>(*v->crosshair()[2]);
                const double line = v->crosshair()[0]->frame().x();
                EXPECT_EQ(tag.text(), end.time);
                EXPECT_GE(tag.frame().minX(), 0) << "cut by the chart's left edge";
                EXPECT_LE(tag.frame().maxX(), L.leftWidth + L.bottomWidth) << "past the chart's right end";
                EXPECT_TRUE(line >= tag.frame().minX() && line <= tag.frame().maxX()) << "not under its line";
                // Centring is expected only when half the tag's width fits on both sides of the
                // line inside the chart.
                if (line - tag.frame().width() / 2 >= 0 && line + tag.frame().width() / 2 <= L.leftWidth + L.bottomWidth) {
                    EXPECT_NEAR(tag.frame().midX(), line, 0.5) << "off its line with room to centre";  // the scaled sizes round
                }
                v->touchLongAction(GestureRecognizer::State::Ended, {x, 50});
            }
        }
    }
}

TEST(MiniChart, PressShowsAnEmptyValueBarOutsideTheLandscapeLayout) {
    // In the mini chart and the page, a press still shows the value bar, but with no subviews or
    // labels. The bar hides again when the finger lifts.
    for (int type : {0, 1}) {
        SCOPED_TRACE(type);
        auto v = chart(type, {320, 200});
        v->drawKLine(day(minutes(100)));
        RecordingCanvas canvas;
        v->displayPass(canvas);
        EXPECT_TRUE(v->valueBarView()->isHidden());
        v->touchLongAction(GestureRecognizer::State::Began, {100, 50});
        EXPECT_EQ(v->crosshair().size(), 5u);
        EXPECT_FALSE(v->valueBarView()->isHidden());
        EXPECT_TRUE(v->valueBarView()->subviews().empty());
        EXPECT_TRUE(v->valueBarLabels().empty());
        v->touchLongAction(GestureRecognizer::State::Ended, {100, 50});
        EXPECT_TRUE(v->valueBarView()->isHidden());
    }
}

TEST(MiniChart, BidAskPanel) {
    test::ScopedDeviceProfile medium(DeviceProfile::medium());
    auto v = chart(2, {640, 300});
    auto points = minutes(3);
    // The newest price, 10.456, shows as 10.46. The change is taken from the rounded price: (10.46
    // - 10.50) / 10.50 gives -0.38%, where 10.456 would give -0.42%.
    points.push_back(minute(93500, 10456, 10400, 10));
    // The first ten entries are prices and the next ten their volumes, in the same order.
    const std::vector<uint32_t> book = {10560, 10550, 10540, 10530, 10520, 10500, 10490, 10480, 10470, 0,
                                        500,   1200,  30000, 2500000, 80,   100,   0,     7000,  1000000, 1000001};
    v->drawKLine(day(points, 10.5, book));
    RecordingCanvas canvas;
    v->displayPass(canvas);
    const auto& views = v->panelViews();
    // Rows of each box: name, price, volume, after the three boxes.
    struct Row {
        std::string name, price, volume;
        // Volumes appear divided by 100: 500 as 5 and 7000 as 70. A volume under 100, such as 80,
        // shows as --, as does 0. A zero price shows -- in T3ColorNew. Prices above the 10.5 close
        // take C1Color, below it C2Color, and equal to it T2Color.
        Color color;
    } rows[] = {{"卖 5", "10.56", "5", C1Color()},     {"买 1", "10.50", "1", T2Color()},
                {"卖 4", "10.55", "12", C1Color()},    {"买 2", "10.49", "--", C2Color()},
                {"卖 3", "10.54", "300", C1Color()},   {"买 3", "10.48", "70", C2Color()},
                {"卖 2", "10.53", "2万", C1Color()},   {"买 4", "10.47", "10000", C2Color()},
                {"卖 1", "10.52", "--", C1Color()},    {"买 5", "--", "1万", T3ColorNew()}};
    ASSERT_EQ(views.size(), 36u);
    for (int i = 0; i < 10; ++i) {
        // The rows array alternates between the two book boxes' rows, matching the panel's view
        // order from index 3.
        auto* name = dynamic_cast<Label*>(views[3 + 3 * i].get());
        auto* price = dynamic_cast<Label*>(views[4 + 3 * i].get());
        auto* volume = dynamic_cast<Label*>(views[5 + 3 * i].get());
        EXPECT_EQ(name->text(), rows[i].name);
        EXPECT_EQ(price->text(), rows[i].price) << rows[i].name;
        EXPECT_EQ(volume->text(), rows[i].volume) << rows[i].name;
        EXPECT_EQ(price->textColor(), rows[i].color) << rows[i].name;
        // Names sit at x 6 and prices at x 36. Each volume is right-aligned 11 points inside the
        // first box's width.
        EXPECT_EQ(name->frame().x(), 6);
        EXPECT_EQ(price->frame().x(), 36);
        EXPECT_EQ(views[0]->bounds().width() - volume->frame().maxX(), 11);
    }
    EXPECT_EQ(views[1]->frame().height(), 20);  // the middle box
    EXPECT_TRUE(labelWithText(views, "10.46"));
    EXPECT_TRUE(labelWithText(views, "-0.38%"));

    auto empty = chart(2, {640, 300});
    // Without minutes, the latest price is taken as zero against the close of 10, so the change
    // reads -100.00%.
    empty->drawKLine(day({}, 10, book));
    empty->displayPass(canvas);
    EXPECT_TRUE(labelWithText(empty->panelViews(), "-100.00%"));
    // A short book shows its missing levels as absent.
    auto shortBook = chart(2, {640, 300});
    // A two-entry book has no volumes and eight absent prices, and the test expects eight labels
    // reading --.
    shortBook->drawKLine(day(minutes(2), 10, {10010, 10020}));
    shortBook->displayPass(canvas);
    auto panel = texts(shortBook->panelViews());
    EXPECT_EQ(std::count(panel.begin(), panel.end(), "--"), 8);
}

}  // namespace
}  // namespace zt
