#include "graphics/Bitmap.h"
#include "graphics/GraphicsContext.h"
#include "views/DrawingCache.h"
#include "views/View.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <cstdlib>
#include <functional>
#include <memory>

using namespace zt;

namespace {

// Draws an antialiased diagonal and a translucent disc in `color`, counting its draws.
class InkView : public View {
public:
    using View::View;
    Color color = Color::fromHex(0x2060c0);
    int draws = 0;
    void draw(GraphicsContext& ctx, const Rect&) override {
        ++draws;
        ctx.setStrokeColor(color);
        ctx.setLineWidth(1.5);
        ctx.beginPath();
        ctx.moveTo({2, 3});
        ctx.lineTo({bounds().width() - 2, bounds().height() - 5});
        ctx.strokePath();
        ctx.setFillColor(color.withAlpha(0.4));
        ctx.beginPath();
        ctx.addEllipse({bounds().width() / 3, 4, 10.3, 10.3});
        ctx.fillPath();
    }
};

// The view drawn into a white bitmap of `size` points at `scale`, moved by `offset`.
std::unique_ptr<Bitmap> shot(View& v, double scale, Size size = {60, 40}, Point offset = {}) {
    auto b = std::make_unique<Bitmap>(static_cast<int>(size.width * scale), static_cast<int>(size.height * scale), scale);
    b->clear(Color::white());
    GraphicsContext ctx(*b);
    ctx.translate(offset.x, offset.y);
    v.render(ctx);
    return b;
}

// Equal but for rounding: where translucent ink overlaps, blending it in the kept pixels first
// and onto the screen after may differ from blending it onto the screen directly by 1 in 255. A
// stale picture differs by far more.
bool samePixels(const Bitmap& a, const Bitmap& b) {
    auto& x = const_cast<Bitmap&>(a);
    auto& y = const_cast<Bitmap&>(b);
    if (x.pixelWidth() != y.pixelWidth() || x.pixelHeight() != y.pixelHeight()) return false;
    const unsigned char *p = x.data(), *q = y.data();
    for (size_t i = 0; i < static_cast<size_t>(x.stride()) * x.pixelHeight(); ++i)
        if (std::abs(p[i] - q[i]) > 1) return false;
    return true;
}

// What an uncached twin of `v` draws.
std::unique_ptr<Bitmap> reference(const InkView& v, double scale, Size size = {60, 40}, Point offset = {}) {
    auto twin = makeView<InkView>(v.frame());
    twin->setBounds(v.bounds());
    twin->color = v.color;
    twin->setBackgroundColor(v.backgroundColor());
    return shot(*twin, scale, size, offset);
}

}  // namespace

// Kept pixels come back as drawn, and are made once the content stays for a frame.
TEST(DrawingCache, KeptPixelsMatchTheDrawingAndAreReused) {
    auto v = makeView<InkView>(Rect(3, 2, 50, 30));
    v->setCachesDrawing(true);
    for (double scale : {1.0, 2.0, 3.0}) {
        auto want = reference(*v, scale);
        const int before = v->draws;
        for (int frame = 0; frame < 4; ++frame) EXPECT_TRUE(samePixels(*shot(*v, scale), *want)) << scale << " " << frame;
        // The first frame at a new scale draws straight, the second keeps the pixels, the rest reuse them.
        EXPECT_EQ(v->draws - before, 2) << scale;
    }
    EXPECT_GT(v->drawingCache()->bytes(), 0u);
}

// Each change that alters what the view shows makes the kept pixels stale; a test of every path
// by which a stale picture could stay on the screen.
TEST(DrawingCache, StalePixelsAreNeverShown) {
    struct Case {
        const char* name;
        std::function<void(InkView&)> change;
        double scale = 2;
        Point offset{};
    };
    const Case cases[] = {
        {"content", [](InkView& v) { v.color = Color::fromHex(0xd02020); v.setNeedsDisplay(); }},
        {"background", [](InkView& v) { v.setBackgroundColor(Color::fromHex(0xeeeeaa)); }},
        {"size", [](InkView& v) { v.setFrame(Rect(3, 2, 40, 35)); }},
        {"bounds origin", [](InkView& v) { v.setBounds(Rect(4, 1, 50, 30)); }},
        {"scale", [](InkView&) {}, 3},
        {"half-pixel move", [](InkView&) {}, 2, {0.25, 0.75}},
        {"theme", [](InkView& v) { v.color = Color::fromHex(0x20a040); View::invalidateAllCachedDrawing(); }},
    };
    for (const Case& c : cases) {
        auto v = makeView<InkView>(Rect(3, 2, 50, 30));
        v->setCachesDrawing(true);
        for (int frame = 0; frame < 3; ++frame) shot(*v, 2);
        ASSERT_EQ(v->drawingCache()->recordCount(), 1) << c.name;
        c.change(*v);
        auto want = reference(*v, c.scale, {60, 40}, c.offset);
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_TRUE(samePixels(*shot(*v, c.scale, {60, 40}, c.offset), *want)) << c.name << " frame " << frame;
    }
}

// A move by whole pixels, a change of alpha or of a subview keeps the pixels; the view still shows
// where it now stands.
TEST(DrawingCache, MovesAndSubviewsKeepThePixels) {
    auto v = makeView<InkView>(Rect(3, 2, 50, 30));
    v->setCachesDrawing(true);
    for (int frame = 0; frame < 3; ++frame) shot(*v, 2);
    const int draws = v->draws;
    v->setCenter({v->center().x + 1.5, v->center().y});
    auto sub = makeView<View>(Rect(1, 1, 5, 5));
    sub->setBackgroundColor(Color::black());
    v->addSubview(sub);
    auto want = reference(*v, 2);
    auto got = shot(*v, 2);
    EXPECT_EQ(v->draws, draws);
    EXPECT_EQ(got->colorAt({3 + 1.5 + 2, 3 + 2}), Color::black());  // the subview, drawn as always
    sub->removeFromSuperview();
    EXPECT_TRUE(samePixels(*shot(*v, 2), *want));
    EXPECT_EQ(v->draws, draws);
}

namespace {

// Opaque and translucent boxes, clear gaps and translucent ink whose colour changes along the row,
// drawn over stripes of the superview: every way a row of kept pixels is put back.
class StripedInk : public View {
public:
    using View::View;
    void draw(GraphicsContext& ctx, const Rect&) override {
        ctx.setFillColor(Color::fromHex(0xd04020));
        ctx.fillRect({1, 1, 20.5, 6});
        ctx.setFillColor(Color::fromHex(0x2060c0).withAlpha(0.3));
        ctx.fillRect({0.25, 8, 48, 9});
        for (int i = 0; i < 12; ++i) {
            ctx.setFillColor(Color::fromHex(0x20a040).withAlpha(0.1 + i * 0.07));
            ctx.fillRect({i * 4.1, 19, 2.3, 8});
        }
    }
};

class Stripes : public View {
public:
    using View::View;
    void draw(GraphicsContext& ctx, const Rect&) override {
        for (int i = 0; i < 40; ++i) {
            ctx.setFillColor(i % 3 ? Color::fromHex(0xf0e0d0) : Color::fromHex(0x304050).withAlpha(0.7));
            ctx.fillRect({i * 1.5, 0, 0.7, bounds().height()});
        }
    }
};

}  // namespace

TEST(DrawingCache, KeptPixelsBlendOverAnyBackground) {
    for (double scale : {1.0, 2.0, 3.0}) {
        std::unique_ptr<Bitmap> shots[2];
        for (bool cached : {false, true}) {
            auto back = makeView<Stripes>(Rect(0, 0, 60, 40));
            auto ink = makeView<StripedInk>(Rect(4, 3, 50, 30));
            ink->setCachesDrawing(cached);
            back->addSubview(ink);
            for (int frame = 0; frame < 3; ++frame) shots[cached] = shot(*back, scale);
        }
        EXPECT_TRUE(samePixels(*shots[0], *shots[1])) << scale;
    }
}
