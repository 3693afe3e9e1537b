#include "graphics/Bitmap.h"
#include "graphics/GraphicsContext.h"
#include "graphics/Image.h"
#include "graphics/ImageData.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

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

namespace {
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A 40 x 20 picture of one colour as PNG (Cairo) or JPEG (gdk-pixbuf) bytes.
std::string encodedPicture(bool jpeg) {
    const auto path = tmpDir() / (jpeg ? "picture.jpg" : "picture.png");
    if (jpeg) {
        GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 40, 20);
        gdk_pixbuf_fill(pixbuf, 0x0000FFFF);
        EXPECT_TRUE(gdk_pixbuf_save(pixbuf, path.c_str(), "jpeg", nullptr, nullptr));
        g_object_unref(pixbuf);
    } else {
        Bitmap source(40, 20);
        source.clear(Color::rgb255(0, 0, 255));
        EXPECT_TRUE(source.writePNG(path.string()));
    }
    return fileText(path);
}

// A PNG whose header claims `side` x `side` pixels, with nothing behind it.
std::string pngHeaderOf(std::uint32_t side) {
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    for (int i = 0; i < 2; ++i)
        for (int shift = 24; shift >= 0; shift -= 8) png += static_cast<char>(side >> shift & 0xff);
    return png + std::string("\x08\x06\0\0\0", 5) + std::string(64, '\0');
}
}  // namespace

// Pictures as a server sends them are told by their content, and never decoded past the bound:
// a PNG or JPEG that large is refused from its header, an SVG is drawn at a lower scale.
TEST(Image, DataIsReadAsPNGJPEGOrSVGWithinTheBound) {
    const std::string hugeSVG = R"(<svg xmlns="http://www.w3.org/2000/svg" width="100000" height="100000"><rect width="100000" height="100000" fill="#0000ff"/></svg>)";
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<Size> size;  // none: refused
    } cases[] = {
        {"PNG", encodedPicture(false), Size{40, 20}},
        {"JPEG", encodedPicture(true), Size{40, 20}},
        {"SVG, at the scale", kSquareSVG, Size{20, 10}},
        {"an SVG beyond the bound", hugeSVG, Size{100000, 100000}},
        {"a PNG header beyond the bound", pngHeaderOf(4097), std::nullopt},
        {"a PNG cut short", encodedPicture(false).substr(0, 60), std::nullopt},
        {"a JPEG cut short", encodedPicture(true).substr(0, 40), std::nullopt},
        {"an error page", "<html><body>服务维护中</body></html>", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = imageFromData(c.bytes, 2);
        ASSERT_EQ(image != nullptr, c.size.has_value());
        if (!image) continue;
        EXPECT_NEAR(image->size().width, c.size->width, c.size->width * 0.001);
        EXPECT_NEAR(image->size().height, c.size->height, c.size->height * 0.001);
        const double pixels = double(cairo_image_surface_get_width(image->surface())) * cairo_image_surface_get_height(image->surface());
        EXPECT_LE(pixels, kMostDecodedPixels);
        Bitmap out(80, 40, 2);
        GraphicsContext ctx(out);
        image->draw(ctx, {0, 0, 40, 20});
        EXPECT_GT(out.colorAt({30, 5}).b, 0.9) << "drawn";
    }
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
