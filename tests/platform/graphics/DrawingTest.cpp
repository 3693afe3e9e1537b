#include "graphics/Bitmap.h"
#include "graphics/GraphicsContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>

using namespace zt;

namespace {
::testing::AssertionResult near(const Color& actual, const Color& expected, double tolerance = 0.02) {
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance && std::abs(actual.a - expected.a) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << actual.r << ", " << actual.g << ", " << actual.b << ", "
                                         << actual.a << "), expected (" << expected.r << ", " << expected.g << ", "
                                         << expected.b << ", " << expected.a << ")";
}

struct Canvas {
    Bitmap bitmap{200, 200, 2};  // 100 x 100 points
    GraphicsContext ctx{bitmap};
};
}  // namespace

TEST(Drawing, FillsInPointsAtTheBitmapScale) {
    Canvas c;
    c.ctx.setFillColor(Color::red());
    c.ctx.fillRect({10, 10, 20, 20});
    EXPECT_TRUE(near(c.bitmap.pixel(20, 20), Color::red()));   // point (10, 10)
    EXPECT_TRUE(near(c.bitmap.pixel(59, 59), Color::red()));   // point (29.5, 29.5)
    EXPECT_TRUE(near(c.bitmap.pixel(61, 61), Color::clear()));  // point (30.5, 30.5)
    EXPECT_EQ(c.bitmap.size(), (Size{100, 100}));
}

// Screen-sized bitmaps (megabytes of pixels) get memory of their own; they start transparent, draw
// and write like small ones, up to their last pixel. One just over the size that takes that path
// and one far over it.
TEST(Drawing, ScreenSizedBitmapsStartClearAndDrawToTheirLastPixel) {
    for (auto [width, height] : {std::pair{725, 724}, std::pair{1242, 2208}}) {
        Bitmap bitmap(width, height, 3);
        ASSERT_GE(static_cast<long>(bitmap.stride()) * height, 2L << 20);
        EXPECT_TRUE(near(bitmap.pixel(width - 1, height - 1), Color::clear())) << width;
        GraphicsContext ctx(bitmap);
        ctx.setFillColor(Color::black());
        ctx.fillRect({0, 0, width / 3.0, height / 3.0});
        EXPECT_TRUE(near(bitmap.pixel(0, 0), Color::black())) << width;
        EXPECT_TRUE(near(bitmap.pixel(width - 1, height - 1), Color::black())) << width;
        bitmap.clear(Color::red());
        EXPECT_TRUE(near(bitmap.pixel(width - 1, height - 1), Color::red())) << width;
    }
}

TEST(Drawing, SaveAndRestoreKeepColoursTransformsAndClips) {
    Canvas c;
    c.ctx.setFillColor(Color::red());
    c.ctx.save();
    c.ctx.setFillColor(Color::white());
    c.ctx.translate(50, 0);
    c.ctx.clipToRect({0, 0, 10, 10});
    c.ctx.fillRect({0, 0, 50, 50});  // only (50..60, 0..10) survives the clip
    c.ctx.restore();
    c.ctx.fillRect({0, 50, 10, 10});  // red again, untranslated, unclipped
    EXPECT_TRUE(near(c.bitmap.colorAt({55, 5}), Color::white()));
    EXPECT_TRUE(near(c.bitmap.colorAt({55, 15}), Color::clear()));
    EXPECT_TRUE(near(c.bitmap.colorAt({5, 55}), Color::red()));
    // An unbalanced restore is ignored rather than corrupting the state.
    c.ctx.restore();
    c.ctx.fillRect({20, 50, 10, 10});
    EXPECT_TRUE(near(c.bitmap.colorAt({25, 55}), Color::red()));
}

TEST(Drawing, DashedLinesLeaveGaps) {
    Canvas c;
    c.ctx.setStrokeColor(Color::black());
    c.ctx.setLineWidth(2);
    c.ctx.setLineCap(LineCap::Butt);
    c.ctx.setLineDash({4, 4});
    c.ctx.strokeLine({0, 10}, {40, 10});
    EXPECT_TRUE(near(c.bitmap.colorAt({2, 10}), Color::black()));
    EXPECT_TRUE(near(c.bitmap.colorAt({6, 10}), Color::clear()));
    EXPECT_TRUE(near(c.bitmap.colorAt({10, 10}), Color::black()));
    // Cleared dash: solid.
    c.ctx.clearLineDash();
    c.ctx.strokeLine({0, 20}, {40, 20});
    EXPECT_TRUE(near(c.bitmap.colorAt({6, 20}), Color::black()));
    // A pattern of zeros does not put the context in an error state.
    c.ctx.setLineDash({0, 0});
    c.ctx.strokeLine({0, 30}, {40, 30});
    EXPECT_TRUE(near(c.bitmap.colorAt({6, 30}), Color::black()));
}

TEST(Drawing, EllipsesArcsAndGradients) {
    Canvas c;
    c.ctx.setFillColor(Color::red());
    c.ctx.fillEllipse({0, 0, 40, 20});
    EXPECT_TRUE(near(c.bitmap.colorAt({20, 10}), Color::red()));
    EXPECT_TRUE(near(c.bitmap.colorAt({1, 1}), Color::clear()));  // outside the corner of the ellipse

    c.ctx.beginPath();
    c.ctx.addRect({0, 50, 100, 10});
    c.ctx.fillPathWithLinearGradient({{{0, Color::black()}, {1, Color::white()}}}, {0, 0}, {100, 0});
    EXPECT_LT(c.bitmap.colorAt({5, 55}).r, 0.1);
    EXPECT_GT(c.bitmap.colorAt({95, 55}).r, 0.9);
    EXPECT_NEAR(c.bitmap.colorAt({50, 55}).r, 0.5, 0.05);

    // A half circle (upper half on screen) from pi to 2 pi, closed.
    c.ctx.beginPath();
    c.ctx.addArc({50, 90}, 8, std::numbers::pi, 2 * std::numbers::pi);
    c.ctx.closePath();
    c.ctx.setFillColor(Color::black());
    c.ctx.fillPath();
    EXPECT_TRUE(near(c.bitmap.colorAt({50, 86}), Color::black()));
    EXPECT_TRUE(near(c.bitmap.colorAt({50, 94}), Color::clear()));
}

TEST(Drawing, TransparencyLayersCompositeOnce) {
    Canvas c;
    c.ctx.beginTransparencyLayer(0.5);
    c.ctx.setFillColor(Color::black());
    c.ctx.fillRect({0, 0, 20, 20});
    c.ctx.fillRect({10, 10, 20, 20});  // overlap must not get darker inside the layer
    c.ctx.endTransparencyLayer();
    EXPECT_NEAR(c.bitmap.colorAt({5, 5}).a, 0.5, 0.02);
    EXPECT_NEAR(c.bitmap.colorAt({15, 15}).a, 0.5, 0.02);
}
