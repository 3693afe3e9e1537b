#pragma once
// Images shipped with the application, by name.

#include "graphics/Image.h"

#include <memory>
#include <string_view>

namespace zt {

// The image `name` from the resources' images folder (SVG at the screen's scale, or PNG), or
// nothing when there is none.
std::shared_ptr<Image> imageNamed(std::string_view name);
// The named image, drawn with its own colours (never tinted).
std::shared_ptr<Image> originalImageNamed(std::string_view name);
// Nothing for an empty name; else the named image stretching its middle between `capInsets`.
std::shared_ptr<Image> stretchImageWithImageName(std::string_view name, const EdgeInsets& capInsets);

}  // namespace zt
