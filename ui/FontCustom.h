#pragma once
// The theme fonts: the system font, regular or bold, at a size chosen by screen class at the
// moment of the call. The theme fonts count a screen as large only at scale 3 and round their
// medium sizes; the chart fonts (the ...FontNew ones) look at the mode alone and are never rounded.

#include "graphics/Font.h"

namespace zt {

// The three sizes of a font: base, medium and large screen class.
struct ThemeFontSizes {
    double base, medium, large;
};
// The point size of a theme font on the current screen.
double themeFontSize(const ThemeFontSizes& sizes);
// The point size of a chart font on the current screen.
double chartFontSize(const ThemeFontSizes& sizes);

Font S1Font();
Font S2Font();
Font S3Font();
Font S3BoldFont();
Font S4Font();
Font S5Font();
Font S5BlodFont();
Font S6Font();
Font S6BoldFont();
Font S7Font();
Font S8Font();
Font S8BoldFont();
Font S9Font();
Font S10Font();
Font S11Font();
Font S12Font();
Font tabBarFont();

Font S1FontNew();
Font S2FontNew();
Font S3FontNew();

}  // namespace zt
