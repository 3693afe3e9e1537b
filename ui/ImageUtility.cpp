#include "ImageUtility.h"

#include "foundation/AppDirectories.h"
#include "views/DeviceProfile.h"

#include <string>

namespace zt {

std::shared_ptr<Image> imageNamed(std::string_view name) {
    if (name.empty()) return nullptr;
    std::string resource = "images/" + std::string(name);
    if (auto svg = AppDirectories::pathForResource(resource, "svg")) {
        return Image::fromSVGFile(svg->string(), DeviceProfile::current().scale);
    }
    if (auto png = AppDirectories::pathForResource(resource, "png")) return Image::fromPNGFile(png->string());
    return nullptr;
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
