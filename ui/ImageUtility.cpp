#include "ImageUtility.h"

#include "foundation/AppDirectories.h"
#include "foundation/DispatchQueue.h"
#include "graphics/ImageData.h"
#include "graphics/RenderedImageCache.h"
#include "network/ImageManager.h"
#include "views/ImageView.h"
#include "views/DeviceProfile.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace zt {

namespace {

// The resources folder and the screen's scale that an image is drawn for, read once by the caller
// (a preload on another thread draws for the setting in force when it was asked for).
struct ImageSetting {
    std::filesystem::path resources = AppDirectories::resourcesDirectory();
    std::filesystem::path caches = AppDirectories::cachesDirectory();
    double scale = DeviceProfile::current().scale;
};

std::shared_ptr<Image> loadImageNamed(const ImageSetting& setting, std::string_view name, std::optional<Size> size) {
    std::string resource = "images/" + std::string(name);
    // Names may carry the ".png" of the original artwork; the drawn SVG stands in for it.
    if (resource.size() > 4 && resource.ends_with(".png") && !AppDirectories::pathForResource(resource, "", setting.resources))
        resource.resize(resource.size() - 4);
    if (auto svg = AppDirectories::pathForResource(resource, "svg", setting.resources)) {
        // Drawn once; later runs read the pixels back.
        const RenderedImageCache cache(setting.caches / "RenderedImages");
        const auto key = RenderedImageCache::keyFor(*svg, setting.scale, size);
        if (auto cached = key ? cache.load(*key) : nullptr) return cached;
        auto image = Image::fromSVGFile(svg->string(), setting.scale, size);
        if (image && key) cache.store(*key, *image);
        return image;
    }
    if (auto png = AppDirectories::pathForResource(resource, "png", setting.resources)) return Image::fromPNGFile(png->string());
    return nullptr;
}

// Images are immutable: one rendering of a name per resources folder, scale and size serves every
// caller (screens redraw their icons and faces in every pass). An image still being rendered on
// another thread is waited for rather than rendered twice.
std::shared_ptr<Image> cachedImage(const ImageSetting& setting, std::string_view name, std::optional<Size> size) {
    if (name.empty()) return nullptr;
    static std::mutex lock;
    static std::unordered_map<std::string, std::shared_future<std::shared_ptr<Image>>> loaded;
    std::string key = setting.resources.string();
    key.append(1, '\0').append(name).append(1, '\0').append(std::to_string(setting.scale));
    if (size) key.append(1, '\0').append(std::to_string(size->width)).append(1, 'x').append(std::to_string(size->height));
    std::promise<std::shared_ptr<Image>> rendering;
    std::shared_future<std::shared_ptr<Image>> known;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (auto found = loaded.find(key); found != loaded.end()) known = found->second;
        else loaded.emplace(key, rendering.get_future().share());
    }
    if (known.valid()) return known.get();
    auto image = loadImageNamed(setting, name, size);
    rendering.set_value(image);
    if (!image) {
        // A missing image is looked for again next time (the resources may change in tests).
        std::lock_guard<std::mutex> guard(lock);
        loaded.erase(key);
    }
    return image;
}

}  // namespace

std::shared_ptr<Image> imageNamed(std::string_view name) { return cachedImage({}, name, std::nullopt); }

std::shared_ptr<Image> imageNamed(std::string_view name, Size size) {
    // Whole pixels of the screen: sizes that differ by less draw the same.
    const double scale = DeviceProfile::current().scale;
    return cachedImage({}, name, Size{std::round(size.width * scale) / scale, std::round(size.height * scale) / scale});
}

void preloadImagesNamed(std::vector<std::string> names) {
    // One thread, in the order given: screens built meanwhile ask for them in about that order.
    static const auto queue = DispatchQueue::serial("ImagePreload");
    queue->async([setting = ImageSetting(), names = std::move(names)] {
        for (const auto& name : names) cachedImage(setting, name, std::nullopt);
    });
}

std::shared_ptr<Image> originalImageNamed(std::string_view name) {
    // Images here are never tinted: every image draws with its own colours.
    return imageNamed(name);
}

std::shared_ptr<Image> stretchImageWithImageName(std::string_view name, const EdgeInsets& capInsets) {
    if (name.empty()) return nullptr;
    auto image = imageNamed(name);
    return image ? image->resizable(capInsets) : nullptr;
}

}  // namespace zt

namespace zt {

std::shared_ptr<Image> imageFromEncoded(const EncodedImage& encoded) {
    if (auto decoded = encoded.decodedAs<Image>()) return std::const_pointer_cast<Image>(decoded);
    const std::string_view bytes(reinterpret_cast<const char*>(encoded.bytes.data()), encoded.bytes.size());
    return imageFromData(bytes, DeviceProfile::current().scale);
}

std::shared_ptr<ImageOperation> setImageWithURL(const std::shared_ptr<ImageView>& view, const std::string& url,
                                                std::shared_ptr<Image> placeholder) {
    std::weak_ptr<ImageView> weak = view;
    if (view) view->setImage(placeholder);
    return ImageManager::shared().downloadImage(url, [weak](ImagePtr image, std::optional<Error>, ImageCacheType, bool) {
        auto shown = image ? imageFromEncoded(*image) : nullptr;
        if (auto target = weak.lock(); target && shown) target->setImage(shown);
    });
}

}  // namespace zt
