/*
 * Checks ImageManager and ImageCache against a loopback server. The first load of a URL downloads
 * it. A second load comes from memory as the same object. A new manager over the same folder finds
 * the image on disk with no further request. Failed downloads (404, a page that will not decode, a
 * body over kMaxImageBytes) give errors and leave no file. Stored images are served without a
 * download, and the memory cache evicts to stay in its bound. loadImage shows a placeholder before
 * the image, and cancel stops all delivery. Completions run on the main thread, so the helper
 * spins the main loop until one arrives.
 */
#include "LoopbackPeers.h"

#include "foundation/MainLoop.h"
#include "network/ImageManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace zt;
using namespace zt::test;
using namespace std::chrono_literals;

namespace {

// Begins with the PNG signature; the decoder in FailedDownloadsAreErrorsAndAreNotCached looks for
// "PNG" at bytes 1 to 3.
const std::string kPng("\x89PNG\r\n\x1a\n-avatar-bytes", 21);

// The four arguments of one completion call, kept so tests can assert on them after the loop
// returns.
struct Loaded {
    ImagePtr image;
    std::optional<Error> error;
    ImageCacheType from = ImageCacheType::None;
    bool finished = false;
};

class ImageManagerTest : public ::testing::Test {
protected:
    // Each test gets a folder named after it, wiped first, so the disk cache starts empty; the
    // from == None and request-count checks depend on that.
    void SetUp() override {
        const char* tmp = std::getenv("ZT_TEST_TMPDIR");
        folder = std::filesystem::path(tmp ? tmp : "/tmp") /
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() / "images";
        std::filesystem::remove_all(folder);
    }

    // Loads `url` and runs the main loop until the completion has run.
    Loaded load(ImageManager& manager, const std::string& url) {
        // The optional tells "no completion yet" apart from a completion that carried a null image
        // and no error.
        std::optional<Loaded> loaded;
        manager.downloadImage(url, [&](ImagePtr image, std::optional<Error> error, ImageCacheType from, bool finished) {
            EXPECT_TRUE(isMainThread());
            loaded = Loaded{image, error, from, finished};
        });
        // runUntil gives false after 10 s without a completion; value_or then yields an empty
        // Loaded, so the checks fail rather than throw.
        EXPECT_TRUE(MainLoop::shared().runUntil([&] { return loaded.has_value(); }, 10s));
        return loaded.value_or(Loaded{});
    }

    std::filesystem::path folder;
    HttpClient client;
    // Routes by target; /slow.png never answers and serves the cancel test.
    LoopbackHttpServer server{[](const RecordedRequest& request) {
        if (request.target == "/avatar.png") return ScriptedReply::make(200, kPng);
        if (request.target == "/missing.png") return ScriptedReply::make(404, "<html>no</html>");
        if (request.target == "/slow.png") return ScriptedReply{"", false, true};
        // A PNG signature, then more than the size cap.
        if (request.target == "/huge.png") return ScriptedReply::make(200, std::string(kPng) + std::string(kMaxImageBytes, 'x'));
        // Any other target, such as /page.html, is a 200 with HTML that the test decoder rejects.
        return ScriptedReply::make(200, "<html>not an image</html>");
    }};
};

// A null image maps to an empty string, so a missing image compares unequal to kPng instead of
// being dereferenced.
std::string imageText(const ImagePtr& image) { return image ? std::string(image->bytes.begin(), image->bytes.end()) : ""; }

TEST_F(ImageManagerTest, SecondLoadComesFromMemoryAndAfterARestartFromDisk) {
    const std::string url = server.url("/avatar.png");
    {
        // In its own scope, so the first manager and cache are destroyed before the restart below.
        ImageManager manager(std::make_shared<ImageCache>(folder), client);
        Loaded first = load(manager, url);
        ASSERT_TRUE(first.image) << (first.error ? first.error->message() : "");
        EXPECT_TRUE(first.finished);
        // None marks an image that came from the network.
        EXPECT_EQ(first.from, ImageCacheType::None);
        EXPECT_EQ(imageText(first.image), kPng);

        Loaded second = load(manager, url);
        EXPECT_EQ(second.from, ImageCacheType::Memory);
        // Equal pointers: the memory hit hands back the stored object itself.
        EXPECT_EQ(second.image, first.image);
        // The download's thread may still hold the cache, so its destructor is no sign the file landed.
        manager.cache()->flushToDisk();
    }
    // A fresh cache on the same folder has empty memory, so the hit can only come from disk.
    ImageManager restarted(std::make_shared<ImageCache>(folder), client);
    Loaded third = load(restarted, url);
    EXPECT_EQ(third.from, ImageCacheType::Disk);
    EXPECT_EQ(imageText(third.image), kPng);
    // Only the first load reached the server.
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(restarted.cache()->pathForURL(url)));
    EXPECT_EQ(restarted.cache()->pathForURL(url).filename().string().size(), 32u);  // an MD5 digest in hex
}

TEST_F(ImageManagerTest, FailedDownloadsAreErrorsAndAreNotCached) {
    auto cache = std::make_shared<ImageCache>(folder);
    // The decode hook accepts PNG signatures only.
    cache->setDecoder([](const Bytes& bytes) -> std::shared_ptr<const void> {
        if (bytes.size() < 4 || bytes[1] != 'P' || bytes[2] != 'N' || bytes[3] != 'G') return nullptr;
        return std::make_shared<int>(42);
    });
    ImageManager manager(cache, client);
    // Three ways to fail: a 404 status, a 200 whose body the decoder rejects, and a 200 over the
    // size cap.
    for (const char* target : {"/missing.png", "/page.html", "/huge.png"}) {
        SCOPED_TRACE(target);
        Loaded loaded = load(manager, server.url(target));
        EXPECT_FALSE(loaded.image);
        ASSERT_TRUE(loaded.error);
        EXPECT_TRUE(loaded.finished);
        // A failure must write nothing under the URL's cache path.
        EXPECT_FALSE(std::filesystem::exists(cache->pathForURL(server.url(target))));
    }
    // After the failures the same manager still downloads, and the image carries the hook's
    // decoded value, 42.
    Loaded good = load(manager, server.url("/avatar.png"));
    ASSERT_TRUE(good.image);
    EXPECT_EQ(*good.image->decodedAs<int>(), 42);
}

TEST_F(ImageManagerTest, StoredImageIsServedWithoutADownload) {
    const std::string url = server.url("/not-fetched.png");
    {
        auto cache = std::make_shared<ImageCache>(folder);
        // Stored directly, with no request, to both memory and disk.
        cache->storeImage(cache->makeImage(Bytes(kPng.begin(), kPng.end())), url);
        ImageManager manager(cache, client);
        EXPECT_EQ(load(manager, url).from, ImageCacheType::Memory);
    }
    ImageManager restarted(std::make_shared<ImageCache>(folder), client);
    EXPECT_EQ(imageText(load(restarted, url).image), kPng);
    // Neither load, from memory or from disk after the restart, touched the server.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ImageManagerTest, MemoryCacheKeepsToItsBound) {
    // Bound 10 with three 4-byte images: a and b use 8; c would make 12, so the oldest, a, is
    // evicted, leaving 8. The test expects the bound to count bytes.
    ImageCache cache(folder, 10);
    for (const char* url : {"a", "b", "c"}) cache.storeImage(cache.makeImage(Bytes(4, 'x')), url);
    EXPECT_FALSE(cache.imageFromMemory("a"));
    EXPECT_TRUE(cache.imageFromMemory("b"));
    EXPECT_TRUE(cache.imageFromMemory("c"));
    // Eviction from memory keeps the disk copy.
    EXPECT_TRUE(cache.imageFromDisk("a"));  // still on disk
}

TEST_F(ImageManagerTest, PlaceholderFirstThenTheImageAndCancelStopsDelivery) {
    // A one-byte placeholder with no decoded value.
    auto placeholder = std::make_shared<EncodedImage>(EncodedImage{Bytes{'p'}, nullptr});
    ImageManager manager(std::make_shared<ImageCache>(folder), client);

    std::vector<std::string> shown;
    bool finished = false;
    manager.loadImage(server.url("/avatar.png"), placeholder, [&](ImagePtr image) { shown.push_back(imageText(image)); },
                      [&](ImagePtr, std::optional<Error>, ImageCacheType, bool done) { finished = done; });
    ASSERT_TRUE(MainLoop::shared().runUntil([&] { return finished; }, 10s));
    // The show callback sees the placeholder first, then the downloaded bytes; the completion ends
    // the wait with finished set.
    EXPECT_EQ(shown, (std::vector<std::string>{"p", kPng}));

    shown.clear();
    bool completed = false;
    auto operation = manager.loadImage(server.url("/slow.png"), placeholder,
                                       [&](ImagePtr image) { shown.push_back(imageText(image)); },
                                       [&](ImagePtr, std::optional<Error>, ImageCacheType, bool) { completed = true; });
    // Waits until the server has the slow request, so cancel lands mid-download.
    ASSERT_TRUE(MainLoop::shared().runUntil([&] { return server.requests().size() == 2; }, 10s));
    operation->cancel();
    // Spins the loop for 100 ms with no exit condition, giving any late delivery a chance to
    // appear.
    MainLoop::shared().runUntil([] { return false; }, 100ms);
    EXPECT_EQ(shown, (std::vector<std::string>{"p"}));
    // Cancel silences the completion as well as the show callback.
    EXPECT_FALSE(completed);
}

}  // namespace
