#pragma once
// Downloaded images kept by their address: a bounded memory cache (least recently used go first) in
// front of a disk cache, one file per address named by the MD5 digest of the address. The cache
// holds encoded bytes; a decode hook, when set, turns bytes read from disk into the decoded form that
// the drawing layer uses, and refuses bytes that are no image.

#include "foundation/DispatchQueue.h"
#include "network/NetworkError.h"

#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zt {

struct EncodedImage {
    Bytes bytes;
    // What the decode hook made of the bytes (empty without a hook).
    std::shared_ptr<const void> decoded;

    template <class T>
    std::shared_ptr<const T> decodedAs() const {
        return std::static_pointer_cast<const T>(decoded);
    }
};
using ImagePtr = std::shared_ptr<const EncodedImage>;

// Returns the decoded image, or nothing when the bytes are no image.
using ImageDecoder = std::function<std::shared_ptr<const void>(const Bytes& bytes)>;

class ImageCache {
public:
    // Files go to `directory` (created when first needed); the memory cache holds at most
    // `memoryLimitBytes` of encoded bytes.
    explicit ImageCache(std::filesystem::path directory, std::size_t memoryLimitBytes = 32u << 20);
    // Waits for pending disk writes.
    ~ImageCache();
    ImageCache(const ImageCache&) = delete;
    ImageCache& operator=(const ImageCache&) = delete;

    // The process-wide cache under the caches directory.
    static std::shared_ptr<ImageCache> shared();

    void setDecoder(ImageDecoder decoder);
    // Decodes `bytes` with the hook; nothing when the hook refuses them.
    ImagePtr makeImage(Bytes bytes) const;

    ImagePtr imageFromMemory(const std::string& url);
    // Reads the file of `url` (blocking; call off the main thread) and keeps it in memory too.
    ImagePtr imageFromDisk(const std::string& url);
    // Keeps `image` in memory and writes it to disk in the background.
    void storeImage(ImagePtr image, const std::string& url);
    // Waits until every image stored so far is on disk.
    void flushToDisk();

    void clearMemory();
    std::filesystem::path pathForURL(const std::string& url) const;

private:
    void keepInMemory(const std::string& url, ImagePtr image);

    const std::filesystem::path directory_;
    const std::size_t memoryLimit_;
    std::shared_ptr<DispatchQueue> diskQueue_;

    mutable std::mutex mutex_;
    ImageDecoder decoder_;
    std::list<std::pair<std::string, ImagePtr>> recent_;  // most recently used first
    std::unordered_map<std::string, std::list<std::pair<std::string, ImagePtr>>::iterator> byURL_;
    std::size_t memoryBytes_ = 0;
};

}  // namespace zt
