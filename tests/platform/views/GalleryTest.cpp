/*
 * Writes the gallery's PNG pictures into a folder under the test temporary directory, then reads
 * each one back and checks its pixel size against the expected screen sizes.
 */
#include "gallery/Gallery.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace zt;

// Writes the gallery pictures under the build folder and checks each has the screen's pixels.
TEST(Gallery, WritesOnePicturePerScreenClass) {
    const char* dir = std::getenv("ZT_TEST_TMPDIR");
    std::string out = (std::filesystem::path(dir ? dir : "/tmp/zt_views_tests") / "gallery").string();
    auto written = gallery::writeGalleryPNGs(out);
    // The sizes below are matched by index, so the paths must come back in this same order.
    ASSERT_EQ(written.size(), 3u);
    struct Expected {
        int width, height;
    } sizes[] = {{640, 1136}, {750, 1334}, {1242, 2208}};
    for (std::size_t i = 0; i < written.size(); ++i) {
        auto bitmap = Bitmap::fromPNGFile(written[i]);
        ASSERT_TRUE(bitmap) << written[i];
        EXPECT_EQ(bitmap->pixelWidth(), sizes[i].width);
        EXPECT_EQ(bitmap->pixelHeight(), sizes[i].height);
    }
}
