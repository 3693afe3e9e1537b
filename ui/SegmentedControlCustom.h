#pragma once
// The theme's look of segmented controls and the red dots that mark a segment with news.

#include "graphics/Color.h"
#include "graphics/Font.h"
#include "views/SegmentedControl.h"

namespace zt {

// Titles in `font` and `textColor`, the control tinted with `tintColor`.
void customSegment(SegmentedControl& control, const Font& font, const Color& textColor, const Color& tintColor);
// Adds a red dot of 8 x 8 points near the top right of segment `index` of a control `width` wide.
void showBadgeOnItemIndex(SegmentedControl& control, int index, double width);
// Removes every dot of segment `index`.
void hideBadgeOnItemIndex(SegmentedControl& control, int index);
void removeBadgeOnItemIndex(SegmentedControl& control, int index);

// The dot. Only dots are removed by index, so the control's own subviews are safe (segment 0 too).
class SegmentBadgeView : public View {
public:
    using View::View;
};

}  // namespace zt
