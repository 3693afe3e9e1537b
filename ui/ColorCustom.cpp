/*
 * Returns each theme colour as a fresh value built from fixed 0–255 components, and picks rise,
 * fall or flat colours by comparing numbers. randomColor seeds the C random generator once, from
 * the clock, before its first draw.
 */
#include "ColorCustom.h"

#include <cstdlib>
#include <ctime>
#include <mutex>

namespace zt {

Color barBgColor() { return Color::rgb255(42, 50, 63); }
Color keyboardTextColor() { return Color::rgb255(85, 98, 114); }
Color keyboardHighlightedTextColor() { return Color::rgb255(237, 240, 245); }
Color B1Color() { return Color::rgb255(235, 235, 235); }
Color B2Color() { return Color::rgb255(255, 255, 255); }
Color B3Color() { return Color::rgb255(248, 248, 248); }
Color B4Color() { return Color::rgb255(218, 218, 218); }
Color B5Color() { return Color::rgb255(130, 130, 130); }
// Same components as B5Color, but a separate definition, so changing one leaves the other as it
// is.
Color B6Color() { return Color::rgb255(130, 130, 130); }
Color T1Color() { return Color::rgb255(53, 53, 53); }
// T2Color, B5Color, B6Color and VolumeColor share one grey, yet each is defined on its own.
Color T2Color() { return Color::rgb255(130, 130, 130); }
Color T3Color() { return Color::rgb255(170, 170, 170); }
Color T4Color() { return Color::rgb255(187, 187, 187); }
Color T5Color() { return Color::rgb255(235, 235, 235); }
Color T6Color() { return Color::rgb255(255, 255, 255); }
Color C1Color() { return Color::rgb255(233, 75, 53); }
Color C2Color() { return Color::rgb255(0, 166, 81); }
Color C3Color() { return Color::rgb255(70, 144, 239); }
Color C4Color() { return Color::rgb255(242, 73, 87); }
Color C5Color() { return Color::rgb255(255, 116, 78); }
Color C6Color() { return Color::rgb255(255, 152, 30); }
// Q1Color repeats these components, and Q2Color and Q3Color repeat C6Color and C5Color.
Color C7Color() { return Color::rgb255(156, 191, 111); }
Color C8Color() { return Color::rgb255(0, 170, 255); }
Color MA5Color() { return Color::rgb255(254, 190, 0); }
Color MA10Color() { return Color::rgb255(64, 132, 210); }
Color MA20Color() { return Color::rgb255(227, 25, 163); }
Color MinuteColor() { return Color::rgb255(55, 155, 233); }
Color AVGColor() { return Color::rgb255(251, 176, 64); }
Color VolumeColor() { return Color::rgb255(130, 130, 130); }
Color LineColor() { return Color::rgb255(50, 50, 50); }
Color Corvessa1Color() { return Color::rgb255(255, 242, 0); }
Color Corvessa2Color() { return Color::rgb255(29, 191, 96); }
Color Q1Color() { return Color::rgb255(156, 191, 111); }
Color Q2Color() { return Color::rgb255(255, 152, 30); }
Color Q3Color() { return Color::rgb255(255, 116, 78); }
Color Q4Color() { return Color::rgb255(249, 93, 91); }
Color K1Color() { return Color::rgb255(144, 144, 144, 0.3); }
// C3Color's components at an opacity given as a fraction, 33/255, about 0.13.
Color MinuteBackgroundColor() { return Color::rgb255(70, 144, 239, 33/255.0); }
// The New set partly repeats the older one: T1ColorNew and C3ColorNew equal T1Color and C3Color,
// C1ColorNew equals C4Color, and C2ColorNew equals Corvessa2Color.
Color C7ColorNew() { return Color::rgb255(231, 241, 253); }
Color B5ColorNew() { return Color::rgb255(218, 218, 218); }
Color T3ColorNew() { return Color::rgb255(130, 130, 130); }
Color B3ColorNew() { return Color::rgb255(252, 252, 252); }
Color T2ColorNew() { return Color::rgb255(100, 100, 100); }
Color T1ColorNew() { return Color::rgb255(53, 53, 53); }
Color B2ColorNew() { return Color::rgb255(248, 248, 248); }
Color B1ColorNew() { return Color::rgb255(235, 235, 235); }
Color C3ColorNew() { return Color::rgb255(70, 144, 239); }
Color C4ColorNew() { return Color::rgb255(0, 121, 255); }
Color T4ColorNew() { return Color::rgb255(170, 170, 170); }
Color C1ColorNew() { return Color::rgb255(242, 73, 87); }
Color C2ColorNew() { return Color::rgb255(29, 191, 96); }
Color Indicator1Color() { return Color::rgb255(240, 120, 225); }
Color Indicator2Color() { return Color::rgb255(233, 75, 53); }
Color Indicator3Color() { return Color::rgb255(143, 63, 175); }
Color Indicator4Color() { return Color::rgb255(246, 148, 0); }
Color Indicator5Color() { return Color::rgb255(0, 189, 156); }
Color Indicator6Color() { return Color::rgb255(61, 43, 61); }
Color Indicator7Color() { return Color::rgb255(46, 163, 244); }
Color Indicator8Color() { return Color::rgb255(0, 0, 255); }
Color Indicator9Color() { return Color::rgb255(135, 219, 70); }
Color Indicator10Color() { return Color::rgb255(42, 216, 227); }
Color Indicator11Color() { return Color::rgb255(128, 0, 128); }
Color Indicator12Color() { return Color::rgb255(160, 0, 0); }
Color Indicator13Color() { return Color::rgb255(64, 128, 128); }
Color Indicator14Color() { return Color::rgb255(0, 128, 0); }
Color Indicator15Color() { return Color::rgb255(0, 0, 128); }

// Example: 0.5 gives C1Color, 0 gives T3Color and -0.2 gives C2Color. A value of -0.0 compares
// equal to 0, so it also gives T3Color.
Color getShowColorByValue(float value) {
    if (value > 0) return C1Color();
    if (value == 0) return T3Color();
    return C2Color();
}

// Example: 10.5 after 10.2 gives C1Color, and 10.2 after 10.5 gives C2Color.
Color compareCurrentWithPrevious(double current, double previous) {
    if (current > previous) return C1Color();
    if (current < previous) return C2Color();
    return T2Color();
}

Color randomColor() {
    // call_once seeds srandom a single time, even when several threads make the first call
    // together; later calls continue the same sequence.
    static std::once_flag seeded;
    std::call_once(seeded, [] { srandom(static_cast<unsigned>(std::time(nullptr))); });
    // random() returns values from 0 to 2^31 − 1, so dividing by 2147483647 puts each component in
    // [0, 1].
    double red = random() / 2147483647.0;
    double blue = random() / 2147483647.0;
    double green = random() / 2147483647.0;
    return Color{red, green, blue, 1};
}

}  // namespace zt
