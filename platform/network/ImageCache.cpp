/*
 * Keeps encoded images by address in an LRU memory list guarded by one mutex, and in one file per
 * address written through a serial disk queue. storeImage fills memory at once and queues the file
 * write; imageFromDisk reads on that same queue, so it sees earlier writes, then decodes through
 * the hook and promotes the result to memory. flushToDisk and the destructor drain the queue.
 */
#include "ImageCache.h"

#include "foundation/AppDirectories.h"
#include "foundation/AtomicFile.h"
#include "foundation/Digest.h"

namespace zt {

ImageCache::ImageCache(std::filesystem::path directory, std::size_t memoryLimitBytes)
    : directory_(std::move(directory)), memoryLimit_(memoryLimitBytes),
      diskQueue_(DispatchQueue::serial("zt.image-cache.disk")) {}

ImageCache::~ImageCache() { flushToDisk(); }

// An empty sync task returns only after every task queued before it has run.
void ImageCache::flushToDisk() { diskQueue_->sync([] {}); }

std::shared_ptr<ImageCache> ImageCache::shared() {
    // Allocated once and never freed, so the shared cache stays valid through static destruction.
    static auto* cache = new std::shared_ptr<ImageCache>(
        std::make_shared<ImageCache>(AppDirectories::cachesDirectory() / "images"));
    return *cache;
}

void ImageCache::setDecoder(ImageDecoder decoder) {
    std::lock_guard lock(mutex_);
    decoder_ = std::move(decoder);
}

ImagePtr ImageCache::makeImage(Bytes bytes) const {
    ImageDecoder decoder;
    {
        std::lock_guard lock(mutex_);
        // The hook is copied under the lock and called outside it, so a slow decode does not block
        // other cache calls.
        decoder = decoder_;
    }
    auto image = std::make_shared<EncodedImage>();
    if (decoder) {
        image->decoded = decoder(bytes);
        // With no hook set, any bytes are accepted unchecked.
        if (!image->decoded) return nullptr;
    }
    image->bytes = std::move(bytes);
    return image;
}

std::filesystem::path ImageCache::pathForURL(const std::string& url) const { return directory_ / md5Hex(url); }

ImagePtr ImageCache::imageFromMemory(const std::string& url) {
    std::lock_guard lock(mutex_);
    auto found = byURL_.find(url);
    if (found == byURL_.end()) return nullptr;
    // splice moves the entry to the front without invalidating the iterator stored in byURL_.
    recent_.splice(recent_.begin(), recent_, found->second);
    return found->second->second;
}

ImagePtr ImageCache::imageFromDisk(const std::string& url) {
    std::optional<std::string> content;
    // On the disk queue, so that a write queued earlier for the same address is seen.
    diskQueue_->sync([&] { content = readFile(pathForURL(url)); });
    // A missing or empty file counts as a miss.
    if (!content || content->empty()) return nullptr;
    ImagePtr image = makeImage(Bytes(content->begin(), content->end()));
    if (image) keepInMemory(url, image);
    return image;
}

void ImageCache::storeImage(ImagePtr image, const std::string& url) {
    if (!image) return;
    keepInMemory(url, image);
    diskQueue_->async([path = pathForURL(url), image] {
        writeFileAtomically(path, std::string_view(reinterpret_cast<const char*>(image->bytes.data()), image->bytes.size()));
    });
}

void ImageCache::keepInMemory(const std::string& url, ImagePtr image) {
    std::lock_guard lock(mutex_);
    if (auto found = byURL_.find(url); found != byURL_.end()) {
        memoryBytes_ -= found->second->second->bytes.size();
        recent_.erase(found->second);
        byURL_.erase(found);
    }
    // An image larger than the whole limit is not kept, and any older entry for the address has
    // already been dropped above.
    if (image->bytes.size() > memoryLimit_) return;
    recent_.emplace_front(url, image);
    byURL_[url] = recent_.begin();
    memoryBytes_ += image->bytes.size();
    // Evicts from the back: with a limit of 10 holding 6 (oldest) and 3, adding 4 gives 13, and
    // dropping the 6 leaves 7.
    while (memoryBytes_ > memoryLimit_) {
        auto& oldest = recent_.back();
        memoryBytes_ -= oldest.second->bytes.size();
        byURL_.erase(oldest.first);
        recent_.pop_back();
    }
}

void ImageCache::clearMemory() {
    std::lock_guard lock(mutex_);
    recent_.clear();
    byURL_.clear();
    memoryBytes_ = 0;
}

}  // namespace zt
