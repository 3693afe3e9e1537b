/*
 * Tests the geometry value types. It covers Color parsing from hex text and integers,
 * AffineTransform composition, inversion and rotation, and Rect containment, intersection and
 * inset. The parsing cases are table-driven, and an empty optional marks text that must be
 * rejected.
 */
#include "graphics/Color.h"
#include "graphics/Geometry.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace zt;

TEST(Color, ParsesHexTextsAndRejectsMalformedOnes) {
    struct Case {
        const char* text;
        std::optional<Color> expected;
    } cases[] = {
        {"#E94B35", Color::rgb255(233, 75, 53)},
        {"e94b35", Color::rgb255(233, 75, 53)},
        {"#fff", Color::rgb255(255, 255, 255)},
        {"#4690EF21", Color::rgb255(70, 144, 239, 33 / 255.0)},
        {"#12345", std::nullopt},
        {"#GG0000", std::nullopt},
        {"", std::nullopt},
    };
    // Comparing the optionals checks acceptance and the parsed value at once. "#fff" shows three
    // digits expand, while five digits, non-hex digits and empty text give nothing. An eighth and
    // ninth digit carry alpha: 0x21 = 33, so alpha is 33/255.
    for (const auto& c : cases) EXPECT_EQ(Color::fromHexString(c.text), c.expected) << c.text;
    // fromHex takes the colour as an integer 0xRRGGBB.
    EXPECT_EQ(Color::fromHex(0x00A651), Color::rgb255(0, 166, 81));
}

TEST(AffineTransform, ComposesAndInvertsInDrawingOrder) {
    // Scale first, then move: (1, 1) -> (2, 2) -> (12, 2).
    auto t = AffineTransform::scaling(2, 2).concat(AffineTransform::translation(10, 0));
    EXPECT_EQ(t.apply({1, 1}), (Point{12, 2}));
    Point back = t.inverted().apply({12, 2});
    EXPECT_NEAR(back.x, 1, 1e-9);
    EXPECT_NEAR(back.y, 1, 1e-9);

    // A quarter turn sends (1, 0) to (0, 1). The rotated rectangle's bounds swap width and height,
    // giving 20 x 10.
    auto r = AffineTransform::rotation(std::numbers::pi / 2);
    Point p = r.apply({1, 0});
    EXPECT_NEAR(p.x, 0, 1e-9);
    EXPECT_NEAR(p.y, 1, 1e-9);
    Rect box = r.applyToRect({0, 0, 10, 20});
    EXPECT_NEAR(box.width(), 20, 1e-9);
    EXPECT_NEAR(box.height(), 10, 1e-9);

    // A singular transform does not produce infinities.
    Point q = AffineTransform::scaling(0, 0).inverted().apply({3, 4});
    EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
}

TEST(Rect, ContainmentIsHalfOpenAndIntersectionsClip) {
    Rect r(0, 0, 10, 10);
    EXPECT_TRUE(r.contains({0, 0}));
    EXPECT_TRUE(r.contains({9.99, 9.99}));
    // Containment is half-open: the right edge x = 10 is outside, while 9.99 is inside.
    EXPECT_FALSE(r.contains({10, 5}));
    EXPECT_EQ(r.intersection({5, 5, 10, 10}), Rect(5, 5, 5, 5));
    EXPECT_TRUE(r.intersection({20, 20, 1, 1}).isEmpty());
    // The inset order is top, left, bottom, right: x = 0+2, y = 0+1, width = 10-2-4 = 4, height =
    // 10-1-3 = 6.
    EXPECT_EQ(r.inset({1, 2, 3, 4}), Rect(2, 1, 4, 6));
}
