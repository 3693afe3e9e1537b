/*
 * Tests RenderedImageCache, which saves a rendered Image in a folder under a key from
 * keyFor(source file, scale, optional size) and loads it back. The fixture writes an SVG icon into
 * a per-process folder and deletes the folder afterwards. Each test keys that icon, renders it
 * with Image::fromSVGFile and stores it. The tests then check that load returns identical pixels
 * only under the same key, that an edited source gets a new key, and that a damaged cache file
 * loads as nothing.
 */
#include "foundation/AtomicFile.h"
#include "graphics/Image.h"
#include "graphics/RenderedImageCache.h"

#include <gtest/gtest.h>

#include <cairo.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>
#include <string>

using namespace zt;
namespace fs = std::filesystem;

namespace {

// An icon with soft edges: its half-transparent pixels would not survive a trip through PNG.
constexpr const char* kIcon =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24">)"
    R"(<circle cx="12" cy="12" r="9.3" fill="#3070d0" fill-opacity="0.6"/></svg>)";

class RenderedImageCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("ZT_TEST_TMPDIR");
        root_ = fs::path(base ? base : fs::temp_directory_path().string()) /
                ("zt_rendered_images_" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
        source_ = root_ / "icon.svg";
        writeFileAtomically(source_, kIcon);
    }
    void TearDown() override { fs::remove_all(root_); }

    // Compares only the first 4*w bytes of each row, because rows are stride bytes apart and may
    // carry padding past the pixels. It assumes four bytes a pixel.
    static bool samePixels(const Image& a, const Image& b) {
        cairo_surface_t* x = a.surface();
        cairo_surface_t* y = b.surface();
        const int w = cairo_image_surface_get_width(x), h = cairo_image_surface_get_height(x);
        if (w != cairo_image_surface_get_width(y) || h != cairo_image_surface_get_height(y)) return false;
        for (int row = 0; row < h; ++row)
            if (std::memcmp(cairo_image_surface_get_data(x) + row * cairo_image_surface_get_stride(x),
                            cairo_image_surface_get_data(y) + row * cairo_image_surface_get_stride(y), 4 * w) != 0)
                return false;
        return true;
    }

    fs::path root_, source_;
};

}  // namespace

TEST_F(RenderedImageCacheTest, PixelsComeBackExactlyForTheSameKeyOnly) {
    const RenderedImageCache cache(root_ / "cache");
    for (double scale : {2.0, 3.0}) {
        SCOPED_TRACE(scale);
        // keyFor returns an empty optional when the source file is missing, as the last check of
        // this test shows.
        const auto key = RenderedImageCache::keyFor(source_, scale, std::nullopt);
        ASSERT_TRUE(key);
        // Nothing has been stored under a fresh key yet.
        EXPECT_FALSE(cache.load(*key));
        auto drawn = Image::fromSVGFile(source_.string(), scale);
        ASSERT_TRUE(drawn);
        cache.store(*key, *drawn);
        auto read = cache.load(*key);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->scale(), scale);
        EXPECT_EQ(read->size(), drawn->size());
        // Exact equality, not nearness: the icon's half-transparent edge pixels must come back
        // unchanged.
        EXPECT_TRUE(samePixels(*read, *drawn));
    }
    // Another size asked for, or another scale: another key, nothing stored under it yet.
    const auto sized = RenderedImageCache::keyFor(source_, 2, Size{48, 48});
    ASSERT_TRUE(sized);
    // The requested size is part of the key, so a sized render is stored separately from the
    // natural-size one.
    EXPECT_NE(*sized, *RenderedImageCache::keyFor(source_, 2, std::nullopt));
    EXPECT_FALSE(cache.load(*sized));
    // Only scales 2 and 3 were stored, so scale 1 finds nothing.
    EXPECT_FALSE(cache.load(*RenderedImageCache::keyFor(source_, 1, std::nullopt)));
    EXPECT_FALSE(RenderedImageCache::keyFor(root_ / "missing.svg", 2, std::nullopt));
}

TEST_F(RenderedImageCacheTest, AChangedSourceIsDrawnAgain) {
    const RenderedImageCache cache(root_ / "cache");
    const auto before = *RenderedImageCache::keyFor(source_, 2, std::nullopt);
    cache.store(before, *Image::fromSVGFile(source_.string(), 2));
    std::string changed = kIcon;
    // Replaces the 7-character fill colour, so the source content really changes.
    changed.replace(changed.find("#3070d0"), 7, "#d03030");
    writeFileAtomically(source_, changed);
    // The modification time is also moved a second forward, so the source differs from the keyed
    // one in both content and timestamp.
    fs::last_write_time(source_, fs::last_write_time(source_) + std::chrono::seconds(1));
    const auto after = RenderedImageCache::keyFor(source_, 2, std::nullopt);
    ASSERT_TRUE(after);
    EXPECT_NE(*after, before);
    EXPECT_FALSE(cache.load(*after));
}

TEST_F(RenderedImageCacheTest, AFileCutShortOrDamagedIsNotAnImage) {
    const RenderedImageCache cache(root_ / "cache");
    const auto key = *RenderedImageCache::keyFor(source_, 2, std::nullopt);
    cache.store(key, *Image::fromSVGFile(source_.string(), 2));
    // One store leaves exactly one file, so the damage below is applied to that key's entry.
    ASSERT_EQ(std::distance(fs::directory_iterator(root_ / "cache"), fs::directory_iterator()), 1);
    const fs::path file = fs::directory_iterator(root_ / "cache")->path();
    const auto whole = fs::file_size(file);
    struct Damage {
        const char* what;
        std::function<void()> apply;
    };
    const std::vector<Damage> damages = {
        {"cut inside the pixels", [&] { fs::resize_file(file, whole - 5); }},
        {"cut inside the header", [&] { fs::resize_file(file, 12); }},
        {"empty", [&] { fs::resize_file(file, 0); }},
        {"a byte too many", [&] { std::ofstream(file, std::ios::app | std::ios::binary) << 'x'; }},
        {"another mark", [&] { std::fstream(file, std::ios::in | std::ios::out | std::ios::binary).write("NOTPIXEL", 8); }},
    };
    // Each round stores a fresh entry and checks it loads before applying the damage, so each
    // failed load is caused by that damage alone.
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.what);
        cache.store(key, *Image::fromSVGFile(source_.string(), 2));
        ASSERT_TRUE(cache.load(key));
        damage.apply();
        // Truncation, an empty file, an extra byte and an overwritten leading mark must each make
        // load return nothing rather than an image.
        EXPECT_FALSE(cache.load(key));
    }
}
