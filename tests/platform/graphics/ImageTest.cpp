#include "graphics/Bitmap.h"
#include "graphics/GraphicsContext.h"
#include "graphics/Image.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace zt;

namespace {
std::filesystem::path tmpDir() {
    const char* dir = std::getenv("ZT_TEST_TMPDIR");
    std::filesystem::path p = dir ? dir : std::filesystem::temp_directory_path() / "zt_graphics_tests";
    std::filesystem::create_directories(p);
    return p;
}

constexpr const char* kSquareSVG =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10">)"
    R"(<rect width="10" height="10" fill="#ff0000"/><rect x="10" width="10" height="10" fill="#0000ff"/></svg>)";
}  // namespace

TEST(Image, SVGRendersAtTheScreenScaleWithItsSizeInPoints) {
    const auto file = tmpDir() / "square.svg";
    std::ofstream(file) << kSquareSVG;
    for (double scale : {1.0, 2.0, 3.0}) {
        // The same document as data and from a file.
        for (auto image : {Image::fromSVGData(kSquareSVG, scale), Image::fromSVGFile(file.string(), scale)}) {
            ASSERT_TRUE(image);
            EXPECT_EQ(image->size(), (Size{20, 10}));
            Bitmap out(static_cast<int>(20 * scale), static_cast<int>(10 * scale), scale);
            GraphicsContext ctx(out);
            image->draw(ctx, {0, 0, 20, 10});
            EXPECT_GT(out.colorAt({5, 5}).r, 0.95) << scale;
            EXPECT_GT(out.colorAt({15, 5}).b, 0.95) << scale;
        }
    }
    auto sized = Image::fromSVGData(kSquareSVG, 2, Size{40, 20});
    ASSERT_TRUE(sized);
    EXPECT_EQ(sized->size(), (Size{40, 20}));
    EXPECT_FALSE(Image::fromSVGData("<not svg", 2));
    EXPECT_FALSE(Image::fromFile((tmpDir() / "missing.svg").string(), 2));
}

TEST(Image, PNGFilesCarryTheirScaleInTheName) {
    Bitmap source(40, 20, 2);
    source.clear(Color::red());
    auto path = tmpDir() / "dot@2x.png";
    ASSERT_TRUE(source.writePNG(path.string()));
    auto image = Image::fromPNGFile(path.string());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->scale(), 2);
    EXPECT_EQ(image->size(), (Size{20, 10}));
    EXPECT_FALSE(Image::fromPNGFile((tmpDir() / "missing.png").string()));
}

TEST(Image, NineSliceStretchesTheMiddleAndKeepsTheCorners) {
    // 30 x 30 points: a 10-point red frame around a white middle.
    Bitmap art(30, 30, 1);
    {
        GraphicsContext ctx(art);
        ctx.setFillColor(Color::red());
        ctx.fillRect({0, 0, 30, 30});
        ctx.setFillColor(Color::white());
        ctx.fillRect({10, 10, 10, 10});
    }
    cairo_surface_reference(art.surface());
    auto image = Image::fromSurface(art.surface(), 1)->resizable({10, 10, 10, 10});
    ASSERT_TRUE(image->isResizable());
    Bitmap out(200, 100, 1);
    GraphicsContext ctx(out);
    image->draw(ctx, {0, 0, 200, 100});
    // The frame stays 10 points thick however far the image stretches.
    EXPECT_GT(out.pixel(5, 5).r, 0.95);
    EXPECT_LT(out.pixel(5, 5).g, 0.05);
    EXPECT_GT(out.pixel(195, 95).r, 0.95);
    EXPECT_LT(out.pixel(195, 95).g, 0.05);
    EXPECT_LT(out.pixel(100, 5).g, 0.05);  // top edge stretched, still red
    EXPECT_GT(out.pixel(15, 50).g, 0.95);  // middle white reaches the inner edge of the frame
    EXPECT_GT(out.pixel(100, 50).g, 0.95);
}

// A stretched image drawn at fractional positions and widths is one even colour inside: its nine
// slices meet on whole device pixels, leaving no lighter line where they join.
TEST(Image, StretchedImagesShowNoSeamsAtFractionalFrames) {
    const Color key = Color::rgb255(60, 60, 60);
    for (double scale : {2.0, 3.0}) {
        auto image = Image::withColor(key, {12, 12}, scale)->resizable({5, 5, 5, 5});
        const Rect frames[] = {{3.3, 2.7, 31.45, 40.15}, {0.25, 0.4, 28.6, 38.7}, {1.17, 5.55, 33.33, 41.1}};
        for (const Rect& frame : frames) {
            Bitmap out(static_cast<int>(40 * scale), static_cast<int>(50 * scale), scale);
            out.clear(Color::white());
            GraphicsContext ctx(out);
            image->draw(ctx, frame);
            // Every pixel wholly inside the frame.
            for (int py = static_cast<int>(std::ceil(frame.minY() * scale)) + 1; py < static_cast<int>(frame.maxY() * scale) - 1; ++py)
                for (int px = static_cast<int>(std::ceil(frame.minX() * scale)) + 1; px < static_cast<int>(frame.maxX() * scale) - 1; ++px)
                    ASSERT_NEAR(out.pixel(px, py).r, key.r, 0.01) << "pixel " << px << "," << py << " at scale " << scale;
        }
    }
}
