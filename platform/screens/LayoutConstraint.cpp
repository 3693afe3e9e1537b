/*
 * Sets one view's frame so that an edge sits a constant distance in from the matching edge of the
 * superview's bounds, or so that the width or height equals the constant. Every apply starts from
 * the view's current frame, so on a shared axis the most recently applied constraint wins. Edge
 * attributes do nothing until the view has a superview.
 */
#include "screens/LayoutConstraint.h"

namespace zt {

LayoutConstraint::LayoutConstraint(std::weak_ptr<View> view, Attribute attribute, double constant, Anchor anchor)
    : view_(std::move(view)), attribute_(attribute), constant_(constant), anchor_(anchor) {}

std::shared_ptr<LayoutConstraint> LayoutConstraint::make(const std::shared_ptr<View>& view, Attribute attribute,
                                                         double constant, Anchor anchor) {
    auto c = std::make_shared<LayoutConstraint>(view, attribute, constant, anchor);
    c->apply();
    return c;
}

void LayoutConstraint::setConstant(double constant) {
    constant_ = constant;
    apply();
}

void LayoutConstraint::apply() {
    auto v = view_.lock();
    if (!v) return;
    Rect f = v->frame();
    // Edges need the superview; without one they wait for the next apply().
    View* super = v->superview();
    Size outer = super ? super->bounds().size : Size{};
    switch (attribute_) {
        case Attribute::Top:
            if (!super) return;
            f.origin.y = constant_;
            break;
        case Attribute::Bottom:
            if (!super) return;
            // With a superview height of 480, a constant of 10 and a view height of 44, origin.y =
            // 480 - 10 - 44 = 426.
            f.origin.y = outer.height - constant_ - f.height();
            break;
        case Attribute::Leading:
            if (!super) return;
            f.origin.x = constant_;
            break;
        case Attribute::Trailing:
            if (!super) return;
            f.origin.x = outer.width - constant_ - f.width();
            break;
        case Attribute::Width:
            // Anchor::End keeps the far edge fixed: a frame spanning 100..200 resized to 50 gets
            // origin 150.
            if (anchor_ == Anchor::End) f.origin.x = f.maxX() - constant_;
            f.size.width = constant_;
            break;
        case Attribute::Height:
            if (anchor_ == Anchor::End) f.origin.y = f.maxY() - constant_;
            f.size.height = constant_;
            break;
    }
    v->setFrame(f);
    if (super) super->setNeedsLayout();
}

}  // namespace zt
