// The direct painter against Cairo drawing the same shapes: the same pixels give or take the
// antialiasing's rounding, nothing outside the clip, and Cairo left to draw what it cannot.
#include "charts/ChartCanvas.h"
#include "charts/PolylinePainter.h"
#include "graphics/Bitmap.h"
#include "graphics/GraphicsContext.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace zt {
namespace {

const Color kLine = Color::rgb255(230, 80, 40);
const Color kFill = Color::rgb255(40, 120, 230, 0.2);

// A zig-zag of steep and gentle segments, left to right, in points.
std::vector<Point> zigzag() {
    std::vector<Point> points;
    for (int i = 0; i <= 30; ++i) points.push_back({4 + i * 3.7, 30 + 20 * std::sin(i * 0.9) + (i % 4 == 0 ? 6 : 0)});
    return points;
}

struct Comparison {
    int worst = 0;           // the largest difference of one channel
    double inkOurs = 0, inkCairo = 0;  // the summed alpha
};

Comparison compare(const Bitmap& ours, const Bitmap& cairo) {
    Comparison c;
    for (int y = 0; y < ours.pixelHeight(); ++y)
        for (int x = 0; x < ours.pixelWidth(); ++x) {
            Color a = ours.pixel(x, y), b = cairo.pixel(x, y);
            c.inkOurs += a.a, c.inkCairo += b.a;
            for (double d : {a.r * a.a - b.r * b.a, a.g * a.a - b.g * b.a, a.b * a.a - b.b * b.a, a.a - b.a})
                c.worst = std::max(c.worst, static_cast<int>(std::lround(std::fabs(d) * 255)));
        }
    return c;
}

TEST(PolylinePainterTest, StrokesAndFillsAsCairoDoesAtEachScale) {
    struct Case {
        double scale, width;
    };
    for (Case k : {Case{1, 1}, Case{2, 1}, Case{3, 1}, Case{3, 0.5}, Case{2, 2.5}}) {
        SCOPED_TRACE(testing::Message() << "scale " << k.scale << " width " << k.width);
        const int w = static_cast<int>(125 * k.scale), h = static_cast<int>(70 * k.scale);
        Bitmap ours(w, h, k.scale), reference(w, h, k.scale);
        {
            GraphicsContext ctx(ours);
            PolylinePainter painter(ctx.cairo());
            ASSERT_TRUE(painter.usable());
            ASSERT_TRUE(PolylinePainter::drawable(zigzag()));
            ASSERT_TRUE(painter.fillToBaseline(zigzag(), 60, kFill));
            painter.stroke(zigzag(), k.width, kLine);
        }
        {
            // Cairo's own drawing of the same: the polygon closed on the baseline, then the line
            // with round joins.
            GraphicsContext ctx(reference);
            cairo_t* cr = ctx.cairo();
            auto points = zigzag();
            cairo_move_to(cr, points.front().x, 60);
            for (Point p : points) cairo_line_to(cr, p.x, p.y);
            cairo_line_to(cr, points.back().x, 60);
            cairo_close_path(cr);
            cairo_set_source_rgba(cr, kFill.r, kFill.g, kFill.b, kFill.a);
            cairo_fill(cr);
            cairo_move_to(cr, points.front().x, points.front().y);
            for (Point p : points) cairo_line_to(cr, p.x, p.y);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
            cairo_set_line_width(cr, k.width);
            cairo_set_source_rgba(cr, kLine.r, kLine.g, kLine.b, 1);
            cairo_stroke(cr);
        }
        Comparison c = compare(ours, reference);
        EXPECT_NEAR(c.inkOurs, c.inkCairo, c.inkCairo * 0.03);
        // Antialiased edges are estimated apart; no pixel of the fill or the line is missed.
        EXPECT_LE(c.worst, 96);
    }
}

TEST(PolylinePainterTest, PaintsNothingOutsideTheClip) {
    Bitmap bitmap(200, 100, 2);
    {
        GraphicsContext ctx(bitmap);
        cairo_rectangle(ctx.cairo(), 20, 10, 40, 30);
        cairo_clip(ctx.cairo());
        PolylinePainter painter(ctx.cairo());
        ASSERT_TRUE(painter.usable());
        painter.stroke(zigzag(), 2, kLine);
        painter.fillToBaseline(zigzag(), 60, kLine);
    }
    int inside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            const bool clipped = x >= 40 && x < 120 && y >= 20 && y < 80;
            if (!clipped) {
                EXPECT_EQ(bitmap.pixel(x, y).a, 0) << x << "," << y;
            }
            inside += clipped && bitmap.pixel(x, y).a > 0;
        }
    EXPECT_GT(inside, 1000);
}

TEST(PolylinePainterTest, LeavesToCairoWhatItCannotDraw) {
    // A line turning back, a rotated context, another operator.
    EXPECT_FALSE(PolylinePainter::drawable({{0, 0}, {10, 5}, {5, 10}}));
    EXPECT_TRUE(PolylinePainter::drawable({{10, 0}, {5, 5}, {5, 9}, {0, 10}}));
    Bitmap bitmap(100, 100, 2);
    GraphicsContext ctx(bitmap);
    cairo_save(ctx.cairo());
    cairo_rotate(ctx.cairo(), 0.3);
    EXPECT_FALSE(PolylinePainter(ctx.cairo()).usable());
    cairo_restore(ctx.cairo());
    cairo_set_operator(ctx.cairo(), CAIRO_OPERATOR_SOURCE);
    EXPECT_FALSE(PolylinePainter(ctx.cairo()).usable());
    cairo_set_operator(ctx.cairo(), CAIRO_OPERATOR_OVER);
    PolylinePainter painter(ctx.cairo());
    EXPECT_FALSE(painter.fillToBaseline({{0, 0}, {10, 5}, {5, 10}}, 20, kFill));

    // Through the canvas a line that turns back is still drawn, by Cairo.
    {
        CairoChartCanvas canvas(ctx);
        canvas.setStyle({kLine, 2, false});
        canvas.segment({10, 10}, {40, 40}, false);
        canvas.segment({40, 40}, {20, 45}, false);
    }
    EXPECT_GT(bitmap.colorAt({25, 25}).a, 0.9);
    EXPECT_GT(bitmap.colorAt({30, 42.5}).a, 0.9);
}

}  // namespace
}  // namespace zt

namespace zt {
namespace {

// Clips to `r` as the union of its two halves: the same area, but no clip the painter can use.
void clipInTwo(GraphicsContext& ctx, const Rect& r) {
    ctx.beginPath();
    ctx.addRect({r.x(), r.y(), r.width() / 2 + 1, r.height()});
    ctx.addRect({r.x() + r.width() / 2, r.y(), r.width() / 2, r.height()});
    ctx.clip();
}

// Bars and wicks through the canvas, straight onto the pixels, and stroked by Cairo itself: the
// same pixels exactly, over a patterned background, at each scale, width and sub-pixel offset,
// inside a clip.
TEST(PolylinePainterTest, FillsStraightLinesExactlyAsCairoStrokesThem) {
    struct Case {
        double scale, width, offset;
    };
    const Case cases[] = {{1, 1, 0}, {2, 0.5, 0}, {3, 0.5, 0}, {3, 0.5, 0.37}, {2, 3.6, 0.5}, {3, 7.25, 0.81}, {3, 1, 0.25}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << k.scale << " width " << k.width << " offset " << k.offset);
        const int w = static_cast<int>(120 * k.scale), h = static_cast<int>(60 * k.scale);
        Bitmap direct(w, h, k.scale), reference(w, h, k.scale);
        for (Bitmap* b : {&direct, &reference}) {
            b->clear(Color::white());
            GraphicsContext ctx(*b);
            ctx.setFillColor(Color::rgb255(200, 220, 240));
            for (int i = 0; i < 12; ++i) ctx.fillRect({i * 10.3, 0, 4.1, 60});
        }
        auto draw = [&](ChartCanvas& canvas) {
            for (int i = 0; i < 14; ++i) {
                canvas.setStyle({i % 2 ? kLine : Color::rgb255(0, 166, 81), i % 3 == 0 ? 0.5 : k.width, false});
                const double x = 5 + i * (k.width + 1.7) + k.offset;
                canvas.segment({x, 3 + i * 1.37}, {x, 50 - i * 0.61});
                canvas.segment({x + 0.3, 55}, {x + 0.3, 55});  // no length: nothing
            }
            canvas.setStyle({kLine, 0.5, false});
            canvas.segment({2.2, 57.3}, {118.6, 57.3});  // across: a horizontal box
            canvas.flush();
        };
        {
            GraphicsContext ctx(direct);
            ctx.clipToRect({1, 1, 110, 58});
            CairoChartCanvas canvas(ctx);
            draw(canvas);
        }
        {
            // Cairo alone: the same clip made of two rectangles keeps the painter out.
            GraphicsContext ctx(reference);
            clipInTwo(ctx, {1, 1, 110, 58});
            CairoChartCanvas canvas(ctx);
            draw(canvas);
        }
        EXPECT_EQ(std::memcmp(direct.data(), reference.data(), static_cast<size_t>(direct.stride()) * h), 0);
    }
}

// Boxes the painter cannot fill as Cairo would are left to Cairo: a translucent colour, boxes
// sharing a pixel, and segments joined into one line.
TEST(PolylinePainterTest, LeavesBoxesToCairoWhereItWouldNotMatch) {
    Bitmap b(60, 60, 2);
    GraphicsContext ctx(b);
    PolylinePainter painter(ctx.cairo());
    ASSERT_TRUE(painter.usable());
    PolylinePainter::FixedBox one, two;
    ASSERT_TRUE(painter.strokeBox({10, 5}, {10, 20}, 1, one));
    ASSERT_TRUE(painter.strokeBox({10.4, 15}, {10.4, 25}, 1, two));
    EXPECT_FALSE(painter.strokeBox({1, 1}, {5, 5}, 1, one));  // not straight
    std::vector<PolylinePainter::FixedBox> boxes{one};
    EXPECT_FALSE(painter.fillBoxes(boxes, kLine.withAlpha(0.5)));
    boxes = {one, two};
    EXPECT_FALSE(painter.fillBoxes(boxes, kLine));
    EXPECT_EQ(b.colorAt({10, 10}), Color::clear());  // nothing painted

    // An L of two joined segments: Cairo mitres the corner, so the canvas strokes it through Cairo.
    Bitmap direct(60, 60, 2), reference(60, 60, 2);
    for (Bitmap* target : {&direct, &reference}) {
        GraphicsContext g(*target);
        if (target == &reference) clipInTwo(g, {0, 0, 30, 30});
        CairoChartCanvas canvas(g);
        canvas.setStyle({kLine, 3, false});
        canvas.segment({5, 5}, {5, 20});
        canvas.segment({5, 20}, {20, 20});
    }
    EXPECT_EQ(std::memcmp(direct.data(), reference.data(), static_cast<size_t>(direct.stride()) * 60), 0);
}

}  // namespace
}  // namespace zt

namespace zt {
namespace {

// A snapped straight line two device pixels wide or more covers whole pixels across, directly and
// through Cairo alike; a thinner one keeps its width, partly covering a pixel.
TEST(PolylinePainterTest, WideStraightLinesCoverWholePixels) {
    struct Case {
        double scale, width, x;
        int pixels;        // columns the line covers
        bool softSide;     // a column only partly covered
    };
    const Case cases[] = {{3, 2.6, 10.37, 8, false}, {2, 2.6, 10.37, 5, false}, {3, 1, 10.2, 3, false},
                          {3, 0.5, 10.2, 2, true}, {2, 3.3, 7.9, 7, false}};
    for (const Case& k : cases) {
        for (bool direct : {true, false}) {
            SCOPED_TRACE(testing::Message() << "scale " << k.scale << " width " << k.width << (direct ? " direct" : " Cairo"));
            Bitmap b(static_cast<int>(40 * k.scale), static_cast<int>(20 * k.scale), k.scale);
            b.clear(Color::white());
            {
                GraphicsContext ctx(b);
                if (!direct) clipInTwo(ctx, {0, 0, 40, 20});
                CairoChartCanvas canvas(ctx);
                canvas.setStyle({kLine, k.width, false});
                canvas.segment({k.x, 2}, {k.x, 18});
            }
            const int y = static_cast<int>(10 * k.scale);
            int covered = 0, soft = 0;
            for (int x = 0; x < b.pixelWidth(); ++x) {
                const Color c = b.pixel(x, y);
                if (c == Color::white()) continue;
                ++covered;
                soft += std::lround(c.g * 255) != 80;
            }
            EXPECT_EQ(covered, k.pixels);
            EXPECT_EQ(soft > 0, k.softSide);
        }
    }
}

}  // namespace
}  // namespace zt
