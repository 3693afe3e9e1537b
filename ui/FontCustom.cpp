/*
 * Picks one of three point sizes per font from the current DeviceProfile's screen class, read at
 * each call, and wraps it in the regular or bold system font. Theme fonts go through themeFontSize
 * and chart fonts through chartFontSize, so the same size triple can give different sizes.
 */
#include "FontCustom.h"

#include "views/DeviceProfile.h"

#include <cmath>

namespace zt {

double themeFontSize(const ThemeFontSizes& sizes) {
    const auto& screen = DeviceProfile::current();
    double size = sizes.base;
    // A large screen class at any scale other than 3 keeps the base size. For S3 {20, 22.4, 25.8},
    // a large screen at scale 2 gives 20 and at scale 3 gives 25.8.
    if (screen.scale == 3 && screen.screenClass() == ScreenClass::Large) size = sizes.large;
    // Only the medium size is rounded: S3 on a medium screen gives 22, not 22.4.
    if (screen.screenClass() == ScreenClass::Medium) size = std::round(sizes.medium);
    return size;
}

// Goes by screen class alone with no rounding, so S1FontNew on a medium screen stays 10.08 and on
// any large screen is 11.61.
double chartFontSize(const ThemeFontSizes& sizes) {
    switch (DeviceProfile::current().screenClass()) {
    case ScreenClass::Large: return sizes.large;
    case ScreenClass::Medium: return sizes.medium;
    case ScreenClass::Base: break;
    }
    return sizes.base;
}

Font S1Font() { return Font::system(themeFontSize({35, 39.2, 45.2})); }
Font S2Font() { return Font::system(themeFontSize({30, 33.6, 38.7})); }
Font S3Font() { return Font::system(themeFontSize({20, 22.4, 25.8})); }
Font S3BoldFont() { return Font::boldSystem(themeFontSize({20, 22.4, 25.8})); }
Font S4Font() { return Font::system(themeFontSize({16.5, 18.48, 21.3})); }
Font S5Font() { return Font::system(themeFontSize({15, 16.8, 19.4})); }
Font S5BlodFont() { return Font::boldSystem(themeFontSize({15, 16.8, 19.4})); }
Font S6Font() { return Font::system(themeFontSize({14, 15.68, 18})); }
Font S6BoldFont() { return Font::boldSystem(themeFontSize({14, 15.68, 18})); }
Font S7Font() { return Font::system(themeFontSize({13, 14.56, 16.8})); }
Font S8Font() { return Font::system(themeFontSize({12, 13.44, 15.5})); }
Font S8BoldFont() { return Font::boldSystem(themeFontSize({12, 13.44, 15.5})); }
Font S9Font() { return Font::system(themeFontSize({11, 12.32, 14.2})); }
Font S10Font() { return Font::system(themeFontSize({10, 11.2, 12.9})); }
Font S11Font() { return Font::system(themeFontSize({9, 10.08, 11.6})); }
Font S12Font() { return Font::system(themeFontSize({18.5, 20.72, 24})); }
Font tabBarFont() { return Font::system(themeFontSize({12, 13.44, 13.3})); }

Font S1FontNew() { return Font::system(chartFontSize({9, 10.08, 11.61})); }
Font S2FontNew() { return Font::system(chartFontSize({10, 11.2, 12.9})); }
Font S3FontNew() { return Font::system(chartFontSize({11, 12.32, 14.19})); }

}  // namespace zt
