#include "ui/BaseNavigationTitleView.h"
#include "ui/ColorCustom.h"
#include "ui/ImageResize.h"
#include "ui/ImageUtility.h"
#include "ui/LineViews.h"
#include "ui/Oval.h"
#include "ui/SegmentedControlCustom.h"

#include "Rendering.h"
#include "ScreenProfile.h"

#include "graphics/Bitmap.h"
#include "graphics/GraphicsContext.h"

#include <gtest/gtest.h>

#include <thread>

namespace zt {
namespace {

using test::ScopedDeviceProfile;

bool near(const Color& a, const Color& b) {
    auto d = [](double x, double y) { return std::abs(x - y) < 0.02; };
    return d(a.r, b.r) && d(a.g, b.g) && d(a.b, b.b) && d(a.a, b.a);
}

// A white root with the small views laid out, rendered on each screen class.
TEST(SmallViewsTest, LinesAndOvalOnTheThreeScreenClasses) {
    for (const auto& profile : test::kScreens) {
        ScopedDeviceProfile scoped(profile);
        Window window(profile);
        auto root = std::make_shared<View>();
        root->setBackgroundColor(B2Color());
        window.setRootView(root);

        auto line = std::make_shared<LineView>(Rect{10, 10, 200, 10});
        auto vertical = std::make_shared<VerticalLineView>(Rect{10, 30, 10, 60});
        auto dash = std::make_shared<DashLineView>(Rect{30, 30, 200, 10});
        auto oval = std::make_shared<Oval>(Rect{30, 60, 170, 100});  // wider than any oval: the oval keeps its own size
        oval->setLabel("12");
        auto control = std::make_shared<SegmentedControl>(std::vector<std::string>{"提醒", "消息", "动态"});
        control->setFrame({10, 200, 300, 29});
        customSegment(*control, Font::system(13), T1Color(), C3Color());
        showBadgeOnItemIndex(*control, 1, 300);
        showBadgeOnItemIndex(*control, 2, 300);
        for (auto view : std::vector<std::shared_ptr<View>>{line, vertical, dash, oval, control}) root->addSubview(view);

        auto path = test::writeWindowPNG(window, "small-views");
        auto& bitmap = window.render();
        SCOPED_TRACE(profile.name);
        // Hairline at the bottom edge, nothing above it.
        EXPECT_TRUE(near(bitmap.colorAt({100, 19.8}), B4Color()));
        EXPECT_TRUE(near(bitmap.colorAt({100, 15}), B2Color()));
        EXPECT_TRUE(near(bitmap.colorAt({19.8, 60}), B4Color()));
        // Dashes: drawn from the left end, 2 on and 2 off, the upper half inside the view.
        EXPECT_TRUE(near(bitmap.colorAt({31, 39.8}), B4Color()));
        EXPECT_TRUE(near(bitmap.colorAt({33, 39.8}), B2Color()));
        EXPECT_TRUE(near(bitmap.colorAt({35, 39.8}), B4Color()));
        // The oval is drawn from the view's corner at its screen-class size.
        auto ovalRect = Oval::ovalRect();
        EXPECT_TRUE(near(bitmap.colorAt({30 + ovalRect.width() - 3, 60 + ovalRect.height() / 2}), C1Color()));
        EXPECT_TRUE(near(bitmap.colorAt({30 + ovalRect.width() + 2, 60 + ovalRect.height() / 2}), B2Color()));
    }
}

TEST(SmallViewsTest, OvalSizePerScreenClass) {
    struct Case {
        DeviceProfile profile;
        Size size;
    } cases[] = {
        {DeviceProfile::base(), {115, 61}},
        {DeviceProfile::medium(), {129, 68}},
        {DeviceProfile::large(), {148, 79}},
    };
    for (const auto& c : cases) {
        ScopedDeviceProfile scoped(c.profile);
        EXPECT_EQ(Oval::ovalRect(), (Rect{{0, 0}, c.size})) << c.profile.name;
    }
}

TEST(SmallViewsTest, SegmentBadgesArePlacedAndRemovedByIndex) {
    SegmentedControl control({"a", "b", "c"});
    control.setFrame({0, 0, 300, 29});
    auto own = std::make_shared<View>();  // a subview of the control's own, tag 0
    control.addSubview(own);

    showBadgeOnItemIndex(control, 1, 300);
    ASSERT_EQ(control.subviews().size(), 2u);
    EXPECT_EQ(control.subviews().back()->frame(), (Rect{183, 3, 8, 8}));
    EXPECT_EQ(control.subviews().back()->backgroundColor(), Color::red());

    showBadgeOnItemIndex(control, 1, 300);  // twice: two dots, one hide removes both
    showBadgeOnItemIndex(control, 0, 300);
    EXPECT_EQ(control.subviews().size(), 4u);
    hideBadgeOnItemIndex(control, 1);
    EXPECT_EQ(control.subviews().size(), 2u);
    hideBadgeOnItemIndex(control, 0);  // the dot of segment 0 goes, the control's own view stays
    ASSERT_EQ(control.subviews().size(), 1u);
    EXPECT_EQ(control.subviews().front(), own);
}

// Threads asking for an image at once share one rendering of it, and images preloaded on background
// threads are the ones screens then get.
TEST(SmallViewsTest, NamedImagesAreRenderedOnceWhoeverAsksFirst) {
    preloadImagesNamed({"icon_more_dots", "no_such_image"});
    std::vector<std::shared_ptr<Image>> seen(6);
    {
        std::vector<std::thread> threads;
        for (auto& image : seen) threads.emplace_back([&image] { image = imageNamed("img_launch_logo"); });
        for (auto& thread : threads) thread.join();
    }
    ASSERT_TRUE(seen.front());
    for (const auto& image : seen) EXPECT_EQ(image, seen.front());
    auto preloaded = imageNamed("icon_more_dots");
    ASSERT_TRUE(preloaded);
    EXPECT_EQ(imageNamed("icon_more_dots"), preloaded);
    EXPECT_FALSE(imageNamed("no_such_image"));
}

TEST(SmallViewsTest, ImageHelpers) {
    EXPECT_FALSE(stretchImageWithImageName("", {1, 1, 1, 1}));
    EXPECT_FALSE(imageNamed("no_such_image"));

    auto square = Image::withColor(Color::rgb255(0, 0, 255), {20, 20}, 2);
    auto small = resizeImageToSize(*square, {10, 5});
    ASSERT_TRUE(small);
    EXPECT_EQ(small->size(), (Size{10, 5}));
    EXPECT_EQ(small->scale(), 1);

    auto circle = circleImageWithInset(*square, 2, Color::red(), 1);
    ASSERT_TRUE(circle);
    Bitmap pixels(20, 20, 1);
    {
        GraphicsContext ctx(pixels);
        circle->draw(ctx, {0, 0, 20, 20});
    }
    EXPECT_TRUE(near(pixels.pixel(10, 10), Color::rgb255(0, 0, 255)));
    EXPECT_EQ(pixels.pixel(0, 0).a, 0);  // outside the ellipse

    auto tinted = maskedImageWithColor(*square, Color::red());
    ASSERT_TRUE(tinted);
    EXPECT_EQ(tinted->size(), (Size{20, 20}));
    auto rounded = createRoundedRectWithSize(*square, {16, 16}, 4);
    ASSERT_TRUE(rounded);
    EXPECT_EQ(rounded->size(), (Size{16, 16}));
}

}  // namespace
}  // namespace zt
