#include "SegmentedControlCustom.h"

#include <cmath>
#include <memory>
#include <vector>

namespace zt {

void customSegment(SegmentedControl& control, const Font& font, const Color& textColor, const Color& tintColor) {
    control.setTitleTextAttributes(TextAttributes(font, textColor), ControlState::Normal);
    control.setTintColor(tintColor);
}

void showBadgeOnItemIndex(SegmentedControl& control, int index, double width) {
    int segments = std::max(1, control.numberOfSegments());
    // Single precision, as the dot's place has always been computed.
    float x = std::ceil((static_cast<float>(index) + 0.83f) / static_cast<float>(segments) * static_cast<float>(width));
    float y = std::ceil(0.1f * static_cast<float>(control.frame().size.height));
    auto badge = std::make_shared<SegmentBadgeView>(Rect{{x, y}, {8, 8}});
    badge->setBackgroundColor(Color::red());
    badge->setCornerRadius(5);
    badge->setTag(index);
    // A title long enough to reach that place ("Corvessa提示") keeps its last glyph: the control
    // lays the dot out after it.
    control.addTitleMark(badge, index);
}

void hideBadgeOnItemIndex(SegmentedControl& control, int index) {
    removeBadgeOnItemIndex(control, index);
}

void removeBadgeOnItemIndex(SegmentedControl& control, int index) {
    std::vector<View*> badges;
    for (const auto& subview : control.subviews()) {
        if (subview->tag() == index && dynamic_cast<SegmentBadgeView*>(subview.get())) badges.push_back(subview.get());
    }
    for (auto* badge : badges) badge->removeFromSuperview();
}

}  // namespace zt
