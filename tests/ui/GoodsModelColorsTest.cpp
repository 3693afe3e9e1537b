/*
 * Checks GoodsModel's colour choices, its two-part attributed price and its change arrow.
 * expectColors gives each case a fresh model with goods id 600000, runs the case's setter, and
 * compares the colour read by the case's getter. A case that sets the id to 0 takes the
 * placeholder path. The SET and OP macros turn member-call expressions into those lambdas. The
 * arrow checks read alpha straight from the image's cairo surface through alphaAt.
 */
#include "services/GoodsModel.h"

#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"

#include "graphics/Image.h"
#include "views/DeviceProfile.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace zt;

namespace {

struct ColorCase {
    const char* what;
    std::function<void(GoodsModel&)> set;
    std::function<Color(const GoodsModel&)> color;
    Color expected;
};

// The expression is pasted after "m.", so a second statement in the same macro must name m itself,
// as in "setGoodsId(0); m.setZDF(125)".
#define SET(expr) [](GoodsModel& m) { m.expr; }
#define OP(expr) [](const GoodsModel& m) { return m.expr; }

void expectColors(const std::vector<ColorCase>& cases) {
    for (const auto& c : cases) {
        GoodsModel model;
        // A non-zero id is set first so cases see the normal path unless they reset it.
        model.setGoodsId(600000);
        c.set(model);
        EXPECT_EQ(c.color(model), c.expected) << c.what;
    }
}

// The alpha of the image's pixel under the point (x, y).
int alphaAt(const Image& image, double x, double y) {
    cairo_surface_t* surface = image.surface();
    // Pending drawing is flushed so the raw pixel memory is current before it is read.
    cairo_surface_flush(surface);
    // Points become pixels through the image scale. At scale 2, the point (10, 1.5) reads pixel
    // (20, 3).
    const int px = static_cast<int>(x * image.scale()), py = static_cast<int>(y * image.scale());
    // The stride is the byte length of one row, which can be more than 4 times the width.
    const auto* row = cairo_image_surface_get_data(surface) + py * cairo_image_surface_get_stride(surface);
    // Each ARGB32 pixel is one native-endian 32-bit word with alpha in the top byte.
    return reinterpret_cast<const std::uint32_t*>(row)[px] >> 24;
}

}  // namespace

TEST(GoodsModelColors, ChangeColours) {
    expectColors({
        {"rise", SET(setZDF(125)), OP(getZDFBackgroundColor()), C1Color()},
        {"smallest rise", SET(setZDF(1)), OP(getZDFBackgroundColor()), C1Color()},
        {"fall", SET(setZDF(-1)), OP(getZDFBackgroundColor()), C2Color()},
        {"flat", SET(setZDF(0)), OP(getZDFBackgroundColor()), T3Color()},
        {"placeholder rising", SET(setGoodsId(0); m.setZDF(125)), OP(getZDFBackgroundColor()), T3Color()},
        {"five-day rise", SET(setZDF5(300); m.setZDF(-5)), OP(getZDF5BackgroundColor()), C1Color()},
        {"five-day fall", SET(setZDF5(-300); m.setZDF(5)), OP(getZDF5BackgroundColor()), C2Color()},
        {"five-day flat", SET(setZDF5(0); m.setZDF(5)), OP(getZDF5BackgroundColor()), T3Color()},
        {"five-day placeholder", SET(setGoodsId(0); m.setZDF5(-300)), OP(getZDF5BackgroundColor()), T3Color()},
        // getColor has no id test and shows no change in the secondary colour.
        {"text rise", SET(setZDF(1)), OP(getColor()), C1Color()},
        {"text fall", SET(setZDF(-125)), OP(getColor()), C2Color()},
        {"text flat", SET(setZDF(0)), OP(getColor()), T2Color()},
        {"text placeholder rising", SET(setGoodsId(0); m.setZDF(125)), OP(getColor()), C1Color()},
    });
}

TEST(GoodsModelColors, ColourOfAShownNumber) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    expectColors({
        {"positive", SET(setZDF(0)), OP(getTextColor(3)), C1Color()},
        {"tiny positive", SET(setZDF(0)), OP(getTextColor(1e-9)), C1Color()},
        {"negative", SET(setZDF(0)), OP(getTextColor(-150000000)), C2Color()},
        {"zero", SET(setZDF(0)), OP(getTextColor(0)), T3Color()},
        {"negative zero", SET(setZDF(0)), OP(getTextColor(-0.0)), T3Color()},
        {"placeholder", SET(setGoodsId(0)), OP(getTextColor(3)), T3Color()},
        {"not a number", SET(setZDF(0)), [nan](const GoodsModel& m) { return m.getTextColor(nan); }, C2Color()},
    });
}

TEST(GoodsModelColors, PositionAgainstItsAverageCost) {
    // Average cost: the integer quotient tmat / tvol in hundredths; the price in thousandths.
    expectColors({
        {"above cost", SET(setTmat(1234); m.setTvol(100); m.setPrice(121)), OP(getFloatValueColor()), C1Color()},
        {"at cost (12 hundredths)", SET(setTmat(1234); m.setTvol(100); m.setPrice(120)), OP(getFloatValueColor()),
         T1Color()},
        {"below cost", SET(setTmat(1234); m.setTvol(100); m.setPrice(119.5)), OP(getFloatValueColor()), C2Color()},
        {"no quantity, a price", SET(setTmat(1234); m.setTvol(0); m.setPrice(10)), OP(getFloatValueColor()), C1Color()},
        {"no quantity, no price", SET(setTmat(1234); m.setTvol(0)), OP(getFloatValueColor()), T1Color()},
        {"quotient out of range", SET(setTmat(std::numeric_limits<std::int64_t>::min()); m.setTvol(-1); m.setPrice(1)),
         OP(getFloatValueColor()), C2Color()},
        {"no id test", SET(setGoodsId(0); m.setTmat(100); m.setTvol(1); m.setPrice(2000)), OP(getFloatValueColor()),
         C1Color()},
    });
}

TEST(GoodsModelColors, AttributedPriceSplitsAtThePoint) {
    // The price is stored in thousandths and shown with two decimals. For example, 12340 becomes
    // 12.34, split into "12" and ".34".
    struct Case {
        const char* what;
        std::uint32_t goodsId;
        double price;
        const char* units;
        const char* decimals;
    } cases[] = {
        {"two decimals", 600000, 12340, "12", ".34"},
        {"one decimal above the bound", 600000, 100000001, "100000", ".0"},
        {"negative", 600000, -5, "-0", ".01"},
        {"placeholder", 0, 12340, "--", ".--"},
    };
    for (const auto& c : cases) {
        GoodsModel model;
        model.setGoodsId(c.goodsId);
        model.setPrice(c.price);
        const auto text = model.getAttributedPriceString();
        EXPECT_EQ(text.text(), std::string(c.units) + c.decimals) << c.what;
        ASSERT_EQ(text.runs().size(), 2u) << c.what;
        const auto& units = text.runs()[0];
        const auto& decimals = text.runs()[1];
        EXPECT_EQ(units.start, 0u) << c.what;
        EXPECT_EQ(units.length, std::string(c.units).size()) << c.what;
        // The decimal run starts where the units run ends. Units use S3Font and decimals use
        // S8Font, both in T6Color.
        EXPECT_EQ(decimals.start, units.length) << c.what;
        EXPECT_EQ(units.attributes.font, S3Font()) << c.what;
        EXPECT_EQ(decimals.attributes.font, S8Font()) << c.what;
        EXPECT_EQ(units.attributes.color, T6Color()) << c.what;
        EXPECT_EQ(decimals.attributes.color, T6Color()) << c.what;
    }
}

TEST(GoodsModelColors, AttributedPriceFontsFollowTheScreenClass) {
    const auto saved = DeviceProfile::current();
    DeviceProfile::setCurrent(DeviceProfile::medium());
    GoodsModel model;
    model.setGoodsId(1);
    model.setPrice(9990);
    const auto text = model.getAttributedPriceString();
    // The saved profile is restored before the ASSERT that follows, so a failed assertion cannot
    // leave the medium profile set for later tests.
    DeviceProfile::setCurrent(saved);
    ASSERT_EQ(text.runs().size(), 2u);
    EXPECT_EQ(text.runs()[0].attributes.font->size(), 22);  // 22.4 rounded
    EXPECT_EQ(text.runs()[1].attributes.font->size(), 13);  // 13.44 rounded
}

TEST(GoodsModelColors, AttributedPriceOfANonFiniteNumberShowsWhole) {
    GoodsModel model;
    model.setGoodsId(1);
    model.setPrice(std::numeric_limits<double>::infinity());
    const auto text = model.getAttributedPriceString();
    // A non-finite price is not split. The whole text becomes one run in the units font.
    EXPECT_EQ(text.text(), "inf");
    ASSERT_EQ(text.runs().size(), 1u);
    EXPECT_EQ(text.runs()[0].attributes.font, S3Font());
}

TEST(GoodsModelColors, ArrowFollowsTheChange) {
    struct Case {
        std::int64_t zhangDie;
        bool shown;
    } cases[] = {{1, true}, {1500, true}, {0, false}, {-1, true}};
    for (const auto& c : cases) {
        GoodsModel model;
        model.setGoodsId(600000);
        model.setZhangDie(c.zhangDie);
        auto image = model.upOrDownIconImage();
        EXPECT_EQ(image != nullptr, c.shown) << c.zhangDie;
    }
    // A rise points up and a fall points down: the tip is drawn, the opposite corners are not.
    GoodsModel up, down;
    up.setZhangDie(10);
    down.setZhangDie(-10);
    auto upImage = up.upOrDownIconImage(), downImage = down.upOrDownIconImage();
    ASSERT_TRUE(upImage && downImage);
    const double w = upImage->size().width, h = upImage->size().height;
    // Points 1.5 from the top and 0.5 from the bottom, 2.5 left of centre, tell the tip from the
    // base corners.
    EXPECT_GT(alphaAt(*upImage, w / 2, 1.5), 200);
    EXPECT_EQ(alphaAt(*upImage, w / 2 - 2.5, h - 0.5), 0);
    EXPECT_GT(alphaAt(*downImage, w / 2, h - 1.5), 200);
    EXPECT_EQ(alphaAt(*downImage, w / 2 - 2.5, 0.5), 0);
}
