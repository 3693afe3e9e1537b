#pragma once
// Pictures as a server sends them, told apart by their content: PNG and JPEG at one pixel a point,
// SVG rendered at a screen's scale. A picture is never decoded to more than kMostDecodedPixels: a
// PNG or JPEG that large is refused (its header says so before any pixel is made), an SVG is
// rendered at a lower scale.

#include "graphics/Image.h"

#include <memory>
#include <string_view>

namespace zt {

inline constexpr double kMostDecodedPixels = 4096.0 * 4096.0;

// Nothing for bytes that are none of these formats or do not decode.
std::shared_ptr<Image> imageFromData(std::string_view bytes, double scale);
std::shared_ptr<Image> imageFromPNGData(std::string_view png);
std::shared_ptr<Image> imageFromJPEGData(std::string_view jpeg);

}  // namespace zt
