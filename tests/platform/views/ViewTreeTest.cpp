#include "foundation/Clock.h"
#include "foundation/MainLoop.h"
#include "graphics/GraphicsContext.h"
#include "views/Window.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace zt;

namespace {
void expectNear(Point a, Point b) {
    EXPECT_NEAR(a.x, b.x, 1e-6);
    EXPECT_NEAR(a.y, b.y, 1e-6);
}
void expectNear(const Rect& a, const Rect& b) {
    expectNear(a.origin, b.origin);
    EXPECT_NEAR(a.width(), b.width(), 1e-6);
    EXPECT_NEAR(a.height(), b.height(), 1e-6);
}

class CountingView : public View {
public:
    using View::View;
    int layouts = 0;
    void layoutSubviews() override { ++layouts; }
};
}  // namespace

TEST(ViewGeometry, FrameBoundsCentreAndTransformAgree) {
    auto window = std::make_shared<Window>(DeviceProfile::base());
    auto v = makeView<View>(Rect(10, 20, 100, 50));
    window->addSubview(v);
    EXPECT_EQ(v->center(), (Point{60, 45}));
    EXPECT_EQ(v->bounds(), Rect(0, 0, 100, 50));
    v->setTransform(AffineTransform::scaling(2, 2));
    expectNear(v->frame(), {-40, -5, 200, 100});
    EXPECT_EQ(v->bounds().size, (Size{100, 50}));  // the transform leaves bounds alone
    v->setTransform({});
    v->setBounds({5, 5, 100, 50});  // scrolling the content moves subviews, not the view
    EXPECT_EQ(v->frame(), Rect(10, 20, 100, 50));
    auto child = makeView<View>(Rect(5, 5, 10, 10));
    v->addSubview(child);
    expectNear(child->convertPointToWindow({0, 0}), {10, 20});
}

TEST(ViewTree, AddingRemovingAndOrdering) {
    auto root = makeView<View>(Rect(0, 0, 100, 100));
    auto a = makeView<View>(), b = makeView<View>(), c = makeView<View>();
    root->addSubview(a);
    root->addSubview(b);
    root->insertSubview(c, 0);
    ASSERT_EQ(root->subviews().size(), 3u);
    EXPECT_EQ(root->subviews()[0], c);
    root->bringSubviewToFront(c.get());
    EXPECT_EQ(root->subviews().back(), c);
    root->sendSubviewToBack(c.get());
    EXPECT_EQ(root->subviews().front(), c);
    // Moving a view to another parent takes it out of the first.
    b->addSubview(a);
    EXPECT_EQ(root->subviews().size(), 2u);
    EXPECT_EQ(a->superview(), b.get());
    // A view cannot become its own ancestor.
    a->addSubview(root);
    EXPECT_EQ(root->superview(), nullptr);
    a->setTag(7);
    EXPECT_EQ(root->viewWithTag(7), a.get());
    a->removeFromSuperview();
    EXPECT_EQ(root->viewWithTag(7), nullptr);
    EXPECT_EQ(a->superview(), nullptr);
}

TEST(HitTesting, FollowsTransformsAndSkipsHiddenFadedAndInertViews) {
    auto window = std::make_shared<Window>(DeviceProfile::base());
    auto root = makeView<View>();
    window->setRootView(root);
    // A 100 x 20 bar rotated a quarter turn about its centre (160, 100): it now stands upright,
    // covering x 150..170, y 50..150.
    auto bar = makeView<View>(Rect(110, 90, 100, 20));
    bar->setTransform(AffineTransform::rotation(std::numbers::pi / 2));
    root->addSubview(bar);
    auto inner = makeView<View>(Rect(0, 0, 10, 20));  // the bar's left end, now at its top
    bar->addSubview(inner);

    EXPECT_EQ(window->hitTestWindow({160, 55}), inner.get());
    EXPECT_EQ(window->hitTestWindow({160, 140}), bar.get());
    EXPECT_EQ(window->hitTestWindow({120, 100}), root.get());  // inside the unrotated frame only

    struct Case {
        const char* name;
        std::function<void(View&)> change;
    } cases[] = {
        {"hidden", [](View& v) { v.setHidden(true); }},
        {"transparent", [](View& v) { v.setAlpha(0.005); }},
        {"not interactive", [](View& v) { v.setUserInteractionEnabled(false); }},
    };
    for (auto& c : cases) {
        auto top = makeView<View>(Rect(0, 0, 300, 300));
        root->addSubview(top);
        EXPECT_EQ(window->hitTestWindow({160, 55}), top.get()) << c.name;
        c.change(*top);
        EXPECT_EQ(window->hitTestWindow({160, 55}), inner.get()) << c.name;
        top->removeFromSuperview();
    }
    // A subview sticking out of its parent is only hit inside the parent.
    auto outside = makeView<View>(Rect(-50, 0, 40, 20));
    bar->addSubview(outside);
    EXPECT_EQ(window->hitTestWindow({160, 20}), root.get());
    // Almost transparent but visible still takes touches.
    bar->setAlpha(0.02);
    EXPECT_EQ(window->hitTestWindow({160, 140}), bar.get());
}

TEST(Autoresizing, SpreadsTheChangeOverTheFlexibleParts) {
    struct Case {
        unsigned mask;
        Rect expected;  // child starts at (10, 10, 80, 20) in a 100 x 100 parent grown to 200 x 150
    } cases[] = {
        {Autoresizing::None, {10, 10, 80, 20}},
        {Autoresizing::FlexibleWidth, {10, 10, 180, 20}},
        {Autoresizing::FlexibleLeftMargin, {110, 10, 80, 20}},
        {Autoresizing::FlexibleLeftMargin | Autoresizing::FlexibleRightMargin, {60, 10, 80, 20}},
        {Autoresizing::FlexibleTopMargin, {10, 60, 80, 20}},
        {Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight, {10, 10, 180, 70}},
    };
    for (auto& c : cases) {
        auto parent = makeView<View>(Rect(0, 0, 100, 100));
        auto child = makeView<View>(Rect(10, 10, 80, 20));
        child->setAutoresizingMask(c.mask);
        parent->addSubview(child);
        parent->setFrame({0, 0, 200, 150});
        expectNear(child->frame(), c.expected);
    }
}

TEST(Layout, RunsOncePerRequestBeforeDrawing) {
    auto window = std::make_shared<Window>(DeviceProfile::base());
    auto root = makeView<CountingView>();
    window->setRootView(root);
    window->render();
    EXPECT_EQ(root->layouts, 1);
    window->render();
    EXPECT_EQ(root->layouts, 1);
    root->setNeedsLayout();
    root->setNeedsLayout();
    root->layoutIfNeeded();
    EXPECT_EQ(root->layouts, 2);
    // A new size lays out again.
    root->setFrame({0, 0, 100, 100});
    EXPECT_TRUE(root->needsLayout());
    EXPECT_TRUE(window->needsDisplay());
    window->render();
    EXPECT_EQ(root->layouts, 3);
    EXPECT_FALSE(window->needsDisplay());
}

TEST(Animation, MovesFrameAlphaAndTransformOnTheTestClock) {
    TestClock clock;
    auto window = std::make_shared<Window>(DeviceProfile::base());
    auto v = makeView<View>(Rect(0, 0, 100, 100));
    window->addSubview(v);
    std::vector<bool> completions;
    View::animate(
        std::chrono::milliseconds(300),
        [&] {
            v->setFrame({100, 0, 100, 100});
            v->setAlpha(0);
            v->setTransform(AffineTransform::scaling(2, 2));
        },
        [&](bool finished) { completions.push_back(finished); }, View::Curve::Linear);
    EXPECT_EQ(v->center(), (Point{50, 50}));  // nothing moves before the clock does
    clock.advance(std::chrono::milliseconds(158));  // the frame due at 150 ms has been drawn
    EXPECT_NEAR(v->center().x, 100, 2);
    EXPECT_NEAR(v->alpha(), 0.5, 0.03);
    EXPECT_NEAR(v->transform().a, 1.5, 0.03);
    EXPECT_TRUE(completions.empty());
    clock.advance(std::chrono::milliseconds(170));
    EXPECT_EQ(v->center(), (Point{150, 50}));
    EXPECT_EQ(v->alpha(), 0);
    EXPECT_EQ(completions, std::vector<bool>{true});

    // A later animation of the same property takes over: the first completes unfinished.
    View::animate(std::chrono::milliseconds(300), [&] { v->setAlpha(1); },
                  [&](bool finished) { completions.push_back(finished); });
    clock.advance(std::chrono::milliseconds(100));
    View::animate(std::chrono::milliseconds(100), [&] { v->setAlpha(0.2); },
                  [&](bool finished) { completions.push_back(finished); });
    clock.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(completions, (std::vector<bool>{true, false, true}));
    EXPECT_DOUBLE_EQ(v->alpha(), 0.2);

    // Zero duration: applied at once, completion on the next turn of the loop.
    View::animate(Duration::zero(), [&] { v->setAlpha(1); }, [&](bool finished) { completions.push_back(finished); });
    EXPECT_EQ(v->alpha(), 1);
    MainLoop::shared().drain();
    EXPECT_EQ(completions.size(), 4u);
}

TEST(Rendering, DrawsBackgroundsBordersClipsAndAlphaInTreeOrder) {
    auto window = std::make_shared<Window>(DeviceProfile::base());
    auto root = makeView<View>();
    root->setBackgroundColor(Color::white());
    window->setRootView(root);
    auto box = makeView<View>(Rect(10, 10, 100, 100));
    box->setBackgroundColor(Color::red());
    box->setBorderWidth(4);
    box->setBorderColor(Color::black());
    box->setClipsToBounds(true);
    root->addSubview(box);
    auto spill = makeView<View>(Rect(50, 50, 100, 100));  // half outside the box, clipped
    spill->setBackgroundColor(Color::rgb255(0, 0, 255));
    box->addSubview(spill);
    auto veil = makeView<View>(Rect(200, 10, 50, 50));
    veil->setBackgroundColor(Color::black());
    veil->setAlpha(0.5);
    root->addSubview(veil);

    const Bitmap& b = window->render();
    EXPECT_EQ(b.pixelWidth(), 640);
    EXPECT_EQ(b.pixelHeight(), 1136);
    EXPECT_GT(b.colorAt({30, 30}).r, 0.95);
    EXPECT_LT(b.colorAt({12, 30}).r, 0.05);     // border
    EXPECT_GT(b.colorAt({80, 80}).b, 0.95);      // the subview inside the box
    EXPECT_GT(b.colorAt({130, 130}).g, 0.95);    // clipped away: white page
    EXPECT_NEAR(b.colorAt({220, 30}).r, 0.5, 0.03);
}

// Views out of sight of the clip are not drawn at all; anything that can still reach it is.
TEST(Rendering, SkipsOnlyWhatCannotReachTheClip) {
    class Counted : public View {
    public:
        using View::View;
        int draws = 0;
        Rect overflow;  // more room for draw(), beyond the bounds
        void draw(GraphicsContext& ctx, const Rect&) override {
            ++draws;
            ctx.setFillColor(Color::rgb255(0, 0, 255));
            ctx.fillRect(drawingClip());
        }
        Rect drawingClip() const override { return bounds().unionWith(overflow); }
    };
    auto window = std::make_shared<Window>(DeviceProfile::base());
    auto root = makeView<View>();
    root->setBackgroundColor(Color::white());
    window->setRootView(root);
    // A clipping box scrolled by 100 points: (0..200, 100..250) of its content shows at (20, 100).
    auto box = makeView<View>(Rect(20, 100, 200, 150));
    box->setClipsToBounds(true);
    box->setBounds(Rect(0, 100, 200, 150));
    root->addSubview(box);
    struct Case {
        const char* name;
        Rect frame;
        Rect overflow;       // in the view's own coordinates
        bool clips = true;   // for a view with a subview
        bool withSub = false;
        bool transformed = false;
        bool drawn;
    };
    const Case cases[] = {
        {"inside", {10, 110, 50, 30}, {}, true, false, false, true},
        {"above, scrolled away", {10, 20, 50, 30}, {}, true, false, false, false},
        {"below", {10, 300, 50, 30}, {}, true, false, false, false},
        {"to the right", {260, 110, 50, 30}, {}, true, false, false, false},
        {"half in at the top", {10, 80, 50, 30}, {}, true, false, false, true},
        {"half a point below the edge", {10, 250.5, 50, 30}, {}, true, false, false, true},
        {"out, drawing into sight", {10, 60, 50, 30}, {0, 0, 50, 80}, true, false, false, true},
        {"out, with an unclipped subview", {10, 20, 50, 30}, {}, false, true, false, true},
        {"out, with a clipped subview", {10, 20, 50, 30}, {}, true, true, false, false},
        {"out, scaled", {10, 20, 50, 30}, {}, true, false, true, true},
    };
    std::vector<std::shared_ptr<Counted>> views;
    for (const auto& c : cases) {
        auto view = makeView<Counted>(c.frame);
        view->overflow = c.overflow;
        if (c.withSub) {
            view->setClipsToBounds(c.clips);
            view->addSubview(makeView<View>(Rect(0, 90, 10, 10)));
        }
        if (c.transformed) view->setTransform(AffineTransform::scaling(1.01, 1.01));
        box->addSubview(view);
        views.push_back(view);
    }
    window->render();
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(views[i]->draws > 0, cases[i].drawn) << cases[i].name;
    // What was drawn shows: the view half in at the top covers the box's first rows.
    EXPECT_GT(window->render().colorAt({40, 102}).b, 0.95);
}

// The bitmap is reused between frames: an opaque window background must cover what the last
// frame drew, and only a see-through one lets the black of the screen show.
TEST(Rendering, BlackShowsOnlyThroughASeeThroughWindowBackground) {
    auto window = std::make_shared<Window>(DeviceProfile::base());
    auto root = makeView<View>();
    window->setRootView(root);
    auto box = makeView<View>(Rect(10, 10, 100, 100));
    box->setBackgroundColor(Color::red());
    root->addSubview(box);

    window->setBackgroundColor(Color::white());
    window->render();
    box->setFrame(Rect(150, 150, 100, 100));
    const Bitmap& moved = window->render();
    for (Point p : {Point{50, 50}, Point{300, 500}}) {
        const Color c = moved.colorAt(p);
        EXPECT_GT(std::min({c.r, c.g, c.b, c.a}), 0.99) << p.x;  // white where the box was, and elsewhere
    }
    EXPECT_LT(moved.colorAt({200, 200}).g, 0.05);

    window->setBackgroundColor(Color{1, 1, 1, 0.5});
    const Color half = window->render().colorAt({50, 50});
    EXPECT_NEAR(half.r, 0.5, 0.03);
    EXPECT_NEAR(half.a, 1, 0.01);
}
