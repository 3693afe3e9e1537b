/*
 * Constraints on a 100 by 50 view at (10, 20) inside a 320 by 480 superview are checked for what
 * make, setConstant and apply do to the frame. This includes changes inside an animation block and
 * cases where the view or its superview is missing.
 */
#include "foundation/Clock.h"
#include "screens/LayoutConstraint.h"

#include <gtest/gtest.h>

using namespace zt;
using A = LayoutConstraint::Attribute;

namespace {
struct Placed {
    std::shared_ptr<View> super = makeView<View>(Rect(0, 0, 320, 480));
    std::shared_ptr<View> view = makeView<View>(Rect(10, 20, 100, 50));
    Placed() { super->addSubview(view); }
};
}  // namespace

TEST(LayoutConstraintTest, EachAttributePlacesOnlyItsOwnEdgeOrSize) {
    struct Case {
        A attribute;
        double constant;
        LayoutConstraint::Anchor anchor;
        Rect expected;
    };
    const auto S = LayoutConstraint::Anchor::Start, E = LayoutConstraint::Anchor::End;
    // Bottom 40 gives y 480 − 40 − 50 = 390, and Trailing 5 gives x 320 − 5 − 100 = 215. An End
    // anchor keeps the far edge, so Width 60 moves x from 10 to 50 and Height 80 moves y from 20
    // to −10.
    for (auto c : {Case{A::Top, 30, S, {10, 30, 100, 50}}, Case{A::Bottom, 40, S, {10, 390, 100, 50}},
                   Case{A::Leading, 15, S, {15, 20, 100, 50}}, Case{A::Trailing, 5, S, {215, 20, 100, 50}},
                   Case{A::Width, 60, S, {10, 20, 60, 50}}, Case{A::Width, 60, E, {50, 20, 60, 50}},
                   Case{A::Height, 0, S, {10, 20, 100, 0}}, Case{A::Height, 80, E, {10, -10, 100, 80}}}) {
        SCOPED_TRACE(static_cast<int>(c.attribute));
        Placed p;
        auto constraint = LayoutConstraint::make(p.view, c.attribute, c.constant, c.anchor);
        EXPECT_EQ(p.view->frame(), c.expected);
        EXPECT_EQ(constraint->constant(), c.constant);
    }
}

TEST(LayoutConstraintTest, ConstantChangesAnimateInsideAnAnimationBlock) {
    TestClock clock;
    Placed p;
    auto top = LayoutConstraint::make(p.view, A::Top, 30);
    // The constant changes at once, but the frame moves with the clock, reaching 130 once the 250
    // ms have run out.
    View::animate(std::chrono::milliseconds(250), [&] { top->setConstant(130); }, {}, View::Curve::Linear);
    EXPECT_EQ(top->constant(), 130);
    EXPECT_EQ(p.view->frame().y(), 30);  // not there yet
    clock.advance(std::chrono::milliseconds(125));
    EXPECT_GT(p.view->frame().y(), 30);
    EXPECT_LT(p.view->frame().y(), 130);
    clock.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(p.view->frame().y(), 130);
}

TEST(LayoutConstraintTest, EdgesFollowTheSuperviewOnApplyAndOutliveTheirView) {
    Placed p;
    auto bottom = LayoutConstraint::make(p.view, A::Bottom, 0);
    // Like a keyboard coming up: the bottom bar rises by its height.
    bottom->setConstant(216);
    EXPECT_EQ(p.view->frame().maxY(), 480 - 216);
    p.super->setFrame({0, 0, 320, 568});
    // Resizing the superview does not move the view by itself; apply recomputes the edge, giving
    // maxY 568 − 216 = 352.
    bottom->apply();
    EXPECT_EQ(p.view->frame().maxY(), 568 - 216);

    // Not yet in a superview: the edge waits; dimensions apply at once.
    auto loose = makeView<View>(Rect(0, 0, 10, 10));
    auto leading = LayoutConstraint::make(loose, A::Leading, 20);
    EXPECT_EQ(loose->frame().x(), 0);
    p.super->addSubview(loose);
    leading->apply();
    EXPECT_EQ(loose->frame().x(), 20);

    loose->removeFromSuperview();
    // The constraint does not keep its view alive: once the last owner lets go, view() reads null.
    loose.reset();
    leading->setConstant(5);  // the view has gone: nothing to do
    EXPECT_EQ(leading->view(), nullptr);
}
