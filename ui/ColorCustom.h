#pragma once
// The theme colours, by role, and the colours of rising and falling values.

#include "graphics/Color.h"

namespace zt {

// Each returns a new colour on every call.
Color barBgColor();
Color keyboardTextColor();
Color keyboardHighlightedTextColor();
Color B1Color();
Color B2Color();
Color B3Color();
Color B4Color();
Color B5Color();
Color B6Color();
Color T1Color();
Color T2Color();
Color T3Color();
Color T4Color();
Color T5Color();
Color T6Color();
Color C1Color();
Color C2Color();
Color C3Color();
Color C4Color();
Color C5Color();
Color C6Color();
Color C7Color();
Color C8Color();
Color MA5Color();
Color MA10Color();
Color MA20Color();
Color MinuteColor();
Color AVGColor();
Color VolumeColor();
Color LineColor();
Color Corvessa1Color();
Color Corvessa2Color();
Color Q1Color();
Color Q2Color();
Color Q3Color();
Color Q4Color();
Color K1Color();
Color MinuteBackgroundColor();
Color C7ColorNew();
Color B5ColorNew();
Color T3ColorNew();
Color B3ColorNew();
Color T2ColorNew();
Color T1ColorNew();
Color B2ColorNew();
Color B1ColorNew();
Color C3ColorNew();
Color C4ColorNew();
Color T4ColorNew();
Color C1ColorNew();
Color C2ColorNew();
Color Indicator1Color();
Color Indicator2Color();
Color Indicator3Color();
Color Indicator4Color();
Color Indicator5Color();
Color Indicator6Color();
Color Indicator7Color();
Color Indicator8Color();
Color Indicator9Color();
Color Indicator10Color();
Color Indicator11Color();
Color Indicator12Color();
Color Indicator13Color();
Color Indicator14Color();
Color Indicator15Color();

// C1Color above 0, T3Color at 0, C2Color otherwise (a value that is not a number included).
Color getShowColorByValue(float value);
// C1Color when current is above previous, C2Color below, T2Color otherwise (equal, or not numbers).
Color compareCurrentWithPrevious(double current, double previous);
// An opaque colour of random components.
Color randomColor();

}  // namespace zt
