/*
 * Checks the theme's fonts, scaling and colours across screen classes. Each FontRow holds a font
 * getter, its weight and the size it should have on base, medium and large screens. A
 * pointer-to-member picks the column for each profile under test. Scaled sizes are checked for
 * rounding, and the colour helpers for how they map signs, comparisons and NaN to theme colours.
 */
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ScreenClass.h"

#include "ScreenProfile.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zt {
namespace {

using test::profileWithMode;
using test::ScopedDeviceProfile;

// One font getter with its expected weight and its size on each screen class. FontRow::*size later
// picks the column.
struct FontRow {
    const char* name;
    Font (*font)();
    bool bold;
    double base, medium, large;
};

const FontRow kFontRows[] = {
    {"S1Font", S1Font, false, 35, 39, 45.2},
    {"S2Font", S2Font, false, 30, 34, 38.7},
    {"S3Font", S3Font, false, 20, 22, 25.8},
    {"S3BoldFont", S3BoldFont, true, 20, 22, 25.8},
    {"S4Font", S4Font, false, 16.5, 18, 21.3},
    {"S5Font", S5Font, false, 15, 17, 19.4},
    {"S5BlodFont", S5BlodFont, true, 15, 17, 19.4},
    {"S6Font", S6Font, false, 14, 16, 18},
    {"S6BoldFont", S6BoldFont, true, 14, 16, 18},
    {"S7Font", S7Font, false, 13, 15, 16.8},
    {"S8Font", S8Font, false, 12, 13, 15.5},
    {"S8BoldFont", S8BoldFont, true, 12, 13, 15.5},
    {"S9Font", S9Font, false, 11, 12, 14.2},
    {"S10Font", S10Font, false, 10, 11, 12.9},
    {"S11Font", S11Font, false, 9, 10, 11.6},
    {"S12Font", S12Font, false, 18.5, 21, 24},
    {"tabBarFont", tabBarFont, false, 12, 13, 13.3},
    // Chart fonts: never rounded.
    {"S1FontNew", S1FontNew, false, 9, 10.08, 11.61},
    {"S2FontNew", S2FontNew, false, 10, 11.2, 12.9},
    {"S3FontNew", S3FontNew, false, 11, 12.32, 14.19},
};

TEST(ThemeTest, FontTableOnTheThreeScreenClasses) {
    struct Screen {
        DeviceProfile profile;
        double FontRow::*size;
    } screens[] = {
        {DeviceProfile::base(), &FontRow::base},
        {DeviceProfile::medium(), &FontRow::medium},
        {DeviceProfile::large(), &FontRow::large},
        {profileWithMode(828, 1792, 2), &FontRow::base},
    };
    for (const auto& screen : screens) {
        ScopedDeviceProfile scoped(screen.profile);
        for (const auto& row : kFontRows) {
            SCOPED_TRACE(std::string(screen.profile.name) + " " + row.name);
            auto font = row.font();
            // row.*screen.size reads the expected size from the column chosen for this screen.
            EXPECT_DOUBLE_EQ(font.size(), row.*screen.size);
            EXPECT_EQ(font.weight(), row.bold ? FontWeight::Bold : FontWeight::Regular);
        }
    }
}

TEST(ThemeTest, LargeModeAtAnotherScaleKeepsBaseThemeFontsButLargeChartFonts) {
    // 1242 by 2208 at scale 2 keeps base sizes for theme fonts. Chart fonts and the interface
    // suffix go by the mode alone, so they take the large values.
    ScopedDeviceProfile scoped(profileWithMode(1242, 2208, 2));
    EXPECT_DOUBLE_EQ(S6Font().size(), 14);
    EXPECT_DOUBLE_EQ(S1FontNew().size(), 11.61);
    EXPECT_EQ(screenClassSuffix(), "~plus");  // interface files look at the mode alone
}

TEST(ThemeTest, ScaledSizesRoundToTheNearestPointHalvesAwayFromZero) {
    struct Case {
        DeviceProfile profile;
        double base, scaled;
        const char* suffix;
    } cases[] = {
        {DeviceProfile::base(), 115, 115, ""},
        {DeviceProfile::base(), 16.5, 17, ""},
        {DeviceProfile::medium(), 115, 129, "~p6"},
        {DeviceProfile::medium(), 61, 68, "~p6"},
        {DeviceProfile::medium(), 270, 302, "~p6"},
        {DeviceProfile::medium(), -32, -36, "~p6"},  // -35.84
        {DeviceProfile::medium(), 25, 28, "~p6"},
        {DeviceProfile::large(), 115, 148, "~plus"},
        {DeviceProfile::large(), 61, 79, "~plus"},
        {DeviceProfile::large(), 270, 348, "~plus"},
        {DeviceProfile::large(), -32, -41, "~plus"},  // -41.28
        {DeviceProfile::large(), 50, 65, "~plus"},    // 64.5 exactly
        {DeviceProfile::large(), -50, -65, "~plus"},
        {DeviceProfile::large(), 150, 194, "~plus"},  // 193.5
    };
    // Medium multiplies by 1.12 and large by 1.29, then rounds halves away from zero. For example,
    // 115 * 1.12 = 128.8 gives 129, 50 * 1.29 = 64.5 gives 65, and -50 gives -65.
    for (const auto& c : cases) {
        ScopedDeviceProfile scoped(c.profile);
        SCOPED_TRACE(c.profile.name + " " + std::to_string(c.base));
        EXPECT_EQ(scaledSize(c.base), c.scaled);
        EXPECT_EQ(screenClassSuffix(), c.suffix);
    }
}

TEST(ThemeTest, ColoursAndSignColours) {
    EXPECT_EQ(C1Color(), Color::rgb255(233, 75, 53));
    EXPECT_EQ(C2Color(), Color::rgb255(0, 166, 81));
    EXPECT_EQ(B4Color(), Color::rgb255(218, 218, 218));
    EXPECT_EQ(Indicator15Color(), Color::rgb255(0, 0, 128));
    EXPECT_DOUBLE_EQ(MinuteBackgroundColor().a, 33 / 255.0);
    EXPECT_DOUBLE_EQ(K1Color().a, 0.3);
    EXPECT_DOUBLE_EQ(C3Color().g, 144 / 255.0);

    EXPECT_EQ(getShowColorByValue(0), T3Color());
    // Any positive value, however small, takes C1. Negatives and NaN take C2, and exactly 0 takes
    // T3.
    EXPECT_EQ(getShowColorByValue(1e-30f), C1Color());
    EXPECT_EQ(getShowColorByValue(-0.01f), C2Color());
    EXPECT_EQ(getShowColorByValue(NAN), C2Color());
    EXPECT_EQ(compareCurrentWithPrevious(2, 1), C1Color());
    EXPECT_EQ(compareCurrentWithPrevious(1, 2), C2Color());
    EXPECT_EQ(compareCurrentWithPrevious(1, 1), T2Color());
    // When either side is NaN, the comparison falls back to the equal colour T2.
    EXPECT_EQ(compareCurrentWithPrevious(NAN, 1), T2Color());
    EXPECT_EQ(compareCurrentWithPrevious(1, NAN), T2Color());
    // randomColor is always opaque, with each channel in 0 to 1.
    auto random = randomColor();
    EXPECT_EQ(random.a, 1);
    EXPECT_TRUE(random.r >= 0 && random.r <= 1 && random.g >= 0 && random.g <= 1 && random.b >= 0 && random.b <= 1);
}

}  // namespace
}  // namespace zt
