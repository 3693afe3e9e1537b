/*
 * Resolves an image address through three sources in order: the memory cache on the calling
 * thread, then the disk cache and a size-capped GET on the global background queue. Results reach
 * the completion on the main thread through deliverOnMain, except a memory hit on the main thread,
 * which is delivered at once. ImageOperation carries the cancel flag and, once a download starts,
 * its HTTP task, so cancel() can stop the transfer.
 */
#include "ImageManager.h"

namespace zt {

namespace {

void deliverOnMain(const std::shared_ptr<ImageOperation>& operation, const ImageCompletion& completion, ImagePtr image,
                   std::optional<Error> error, ImageCacheType from) {
    dispatchMain([operation, completion, image = std::move(image), error = std::move(error), from] {
        // Checked on the main thread just before the call, so a cancel() that returned on the main
        // thread earlier keeps the result from being delivered.
        if (!operation->isCancelled() && completion) completion(image, error, from, true);
    });
}

}  // namespace

void ImageOperation::cancel() {
    cancelled_ = true;
    std::shared_ptr<HttpTask> download;
    {
        std::lock_guard lock(mutex_);
        // The task is taken out under the lock and cancelled after the lock is released.
        download = std::move(download_);
    }
    if (download) download->cancel();
}

ImageManager::ImageManager(std::shared_ptr<ImageCache> cache, HttpClient& client)
    : cache_(std::move(cache)), client_(client) {}

ImageManager& ImageManager::shared() {
    static auto* manager = new ImageManager(ImageCache::shared());
    return *manager;
}

std::shared_ptr<ImageOperation> ImageManager::downloadImage(const std::string& url, ImageCompletion completion) {
    auto operation = std::make_shared<ImageOperation>();
    if (url.empty()) {
        // An empty address is still answered later on the main thread, with a BadURL error.
        deliverOnMain(operation, completion, nullptr, networkError(NetworkErrorCode::BadURL), ImageCacheType::None);
        return operation;
    }
    if (ImagePtr image = cache_->imageFromMemory(url)) {
        if (isMainThread()) {
            // On the main thread a memory hit is delivered synchronously, before the operation is
            // returned.
            if (completion) completion(image, std::nullopt, ImageCacheType::Memory, true);
        } else {
            deliverOnMain(operation, completion, image, std::nullopt, ImageCacheType::Memory);
        }
        return operation;
    }
    DispatchQueue::global()->async([&client = client_, cache = cache_, url, operation, completion = std::move(completion)] {
        // A cancel made before this task runs skips the disk read and the download.
        if (operation->isCancelled()) return;
        if (ImagePtr image = cache->imageFromDisk(url)) {
            deliverOnMain(operation, completion, image, std::nullopt, ImageCacheType::Disk);
            return;
        }
        download(client, cache, url, operation, completion);
    });
    return operation;
}

void ImageManager::download(HttpClient& client, const std::shared_ptr<ImageCache>& cache, const std::string& url,
                            const std::shared_ptr<ImageOperation>& operation, ImageCompletion completion) {
    HttpRequest request = HttpRequest::get(url);
    request.maxBodyBytes = kMaxImageBytes;
    auto task = client.send(
        std::move(request),
        [cache, url, operation, completion](std::optional<HttpResponse> response, std::optional<Error> error) {
            if (!response) {
                deliverOnMain(operation, completion, nullptr, error, ImageCacheType::None);
                return;
            }
            ImagePtr image;
            // Only a 2xx status with a non-empty body is decoded; anything else, including bytes
            // the decoder refuses, becomes BadServerResponse and is not stored.
            if (response->status >= 200 && response->status < 300 && !response->body.empty()) {
                image = cache->makeImage(std::move(response->body));
            }
            if (!image) {
                deliverOnMain(operation, completion, nullptr, networkError(NetworkErrorCode::BadServerResponse),
                              ImageCacheType::None);
                return;
            }
            // Stored before delivery, so a load started from the completion finds it in memory.
            cache->storeImage(image, url);
            deliverOnMain(operation, completion, image, std::nullopt, ImageCacheType::None);
        });
    // The lock pairs with cancel(): if the flag is already set, the new task is cancelled here;
    // otherwise it is stored before cancel() can take it out.
    std::lock_guard lock(operation->mutex_);
    if (operation->isCancelled()) {
        task->cancel();
    } else {
        operation->download_ = std::move(task);
    }
}

std::shared_ptr<ImageOperation> ImageManager::loadImage(const std::string& url, ImagePtr placeholder,
                                                        std::function<void(ImagePtr)> show,
                                                        ImageCompletion completion) {
    // An empty address skips the memory lookup and goes to downloadImage, which reports BadURL.
    if (ImagePtr image = url.empty() ? nullptr : cache_->imageFromMemory(url)) {
        if (show) show(image);
        if (completion) completion(image, std::nullopt, ImageCacheType::Memory, true);
        // A fresh operation is returned, since nothing is left to cancel.
        return std::make_shared<ImageOperation>();
    }
    if (show) show(placeholder);
    return downloadImage(url, [show = std::move(show), completion = std::move(completion)](
                                  ImagePtr image, std::optional<Error> error, ImageCacheType from, bool finished) {
        // An error leaves the placeholder shown; only a real image replaces it.
        if (image && show) show(image);
        if (completion) completion(image, std::move(error), from, finished);
    });
}

}  // namespace zt
