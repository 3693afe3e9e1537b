#include "ImageUtility.h"

#include "foundation/AppDirectories.h"
#include "network/ImageManager.h"
#include "views/ImageView.h"
#include "views/DeviceProfile.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace zt {

namespace {

std::shared_ptr<Image> loadImageNamed(std::string_view name, std::optional<Size> size) {
    std::string resource = "images/" + std::string(name);
    // Names may carry the ".png" of the original artwork; the drawn SVG stands in for it.
    if (resource.size() > 4 && resource.ends_with(".png") && !AppDirectories::pathForResource(resource, ""))
        resource.resize(resource.size() - 4);
    if (auto svg = AppDirectories::pathForResource(resource, "svg")) {
        return Image::fromSVGFile(svg->string(), DeviceProfile::current().scale, size);
    }
    if (auto png = AppDirectories::pathForResource(resource, "png")) return Image::fromPNGFile(png->string());
    return nullptr;
}

// Images are immutable: one rendering of a name per resources folder, scale and size serves every
// caller (screens redraw their icons and faces in every pass).
std::shared_ptr<Image> cachedImage(std::string_view name, std::optional<Size> size) {
    if (name.empty()) return nullptr;
    static std::mutex lock;
    static std::unordered_map<std::string, std::shared_ptr<Image>> loaded;
    std::string key = AppDirectories::resourcesDirectory().string();
    key.append(1, '\0').append(name).append(1, '\0').append(std::to_string(DeviceProfile::current().scale));
    if (size) key.append(1, '\0').append(std::to_string(size->width)).append(1, 'x').append(std::to_string(size->height));
    {
        std::lock_guard<std::mutex> guard(lock);
        if (auto found = loaded.find(key); found != loaded.end()) return found->second;
    }
    auto image = loadImageNamed(name, size);
    if (image) {
        std::lock_guard<std::mutex> guard(lock);
        loaded.emplace(std::move(key), image);
    }
    return image;
}

}  // namespace

std::shared_ptr<Image> imageNamed(std::string_view name) { return cachedImage(name, std::nullopt); }

std::shared_ptr<Image> imageNamed(std::string_view name, Size size) {
    // Whole pixels of the screen: sizes that differ by less draw the same.
    const double scale = DeviceProfile::current().scale;
    return cachedImage(name, Size{std::round(size.width * scale) / scale, std::round(size.height * scale) / scale});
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
    struct Reader {
        const Bytes* bytes;
        std::size_t offset = 0;
    } reader{&encoded.bytes};
    auto read = [](void* closure, unsigned char* data, unsigned int length) {
        auto* r = static_cast<Reader*>(closure);
        if (r->offset + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
        std::copy_n(r->bytes->data() + r->offset, length, data);
        r->offset += length;
        return CAIRO_STATUS_SUCCESS;
    };
    cairo_surface_t* surface = cairo_image_surface_create_from_png_stream(read, &reader);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return Image::fromSurface(surface, 1);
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
