#pragma once
// Images from addresses: served from the memory cache, else from the disk cache, else downloaded
// with a GET and stored in both. Completions run on the main thread.

#include "network/HttpClient.h"
#include "network/ImageCache.h"

#include <atomic>

namespace zt {

// Larger downloads fail instead of filling memory and the cache.
inline constexpr std::size_t kMaxImageBytes = 4 * 1024 * 1024;

enum class ImageCacheType { None, Disk, Memory };  // where an image came from (None: downloaded)

// `finished` is true for the final answer (every answer here is final: images are not delivered in
// parts). Either `image` or `error` is set.
using ImageCompletion =
    std::function<void(ImagePtr image, std::optional<Error> error, ImageCacheType from, bool finished)>;

// One load; cancel() stops it, and once cancel() has returned on the main thread nothing more is
// delivered.
class ImageOperation {
public:
    void cancel();
    bool isCancelled() const { return cancelled_.load(); }

private:
    friend class ImageManager;
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;
    std::shared_ptr<HttpTask> download_;
};

class ImageManager {
public:
    // `client` must outlive the manager's loads.
    explicit ImageManager(std::shared_ptr<ImageCache> cache, HttpClient& client = HttpClient::shared());

    // Over the shared cache and the shared HTTP client.
    static ImageManager& shared();

    const std::shared_ptr<ImageCache>& cache() const { return cache_; }

    // Loads the image of `url`. An image in memory is delivered before this returns when called on
    // the main thread; otherwise the completion runs later on the main thread. Downloads that do not
    // answer with a success status and a body the cache accepts as an image are errors and are not
    // cached.
    std::shared_ptr<ImageOperation> downloadImage(const std::string& url, ImageCompletion completion);

    // The image view's form: shows `placeholder` through `show` at once unless the image is in
    // memory, then shows the image when it arrives; `completion` (optional) follows. Main thread.
    std::shared_ptr<ImageOperation> loadImage(const std::string& url, ImagePtr placeholder,
                                              std::function<void(ImagePtr)> show, ImageCompletion completion = {});

private:
    static void download(HttpClient& client, const std::shared_ptr<ImageCache>& cache, const std::string& url,
                         const std::shared_ptr<ImageOperation>& operation, ImageCompletion completion);

    std::shared_ptr<ImageCache> cache_;
    HttpClient& client_;
};

}  // namespace zt
