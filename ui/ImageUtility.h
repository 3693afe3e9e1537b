#pragma once
// Images shipped with the application, by name.

#include "graphics/Image.h"
#include "network/ImageCache.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zt {

// The image `name` from the resources' images folder (SVG at the screen's scale, or PNG), or
// nothing when there is none. Loaded once for each resources folder and screen scale.
std::shared_ptr<Image> imageNamed(std::string_view name);
// The image to draw at `size` points: a drawn (SVG) image is rendered at that size, since drawing it
// smaller would resample it on every frame; other images as imageNamed.
std::shared_ptr<Image> imageNamed(std::string_view name, Size size);
// Renders the named images (as imageNamed, for the resources folder and scale in force now) on a
// background thread, so that screens built meanwhile find them ready.
void preloadImagesNamed(std::vector<std::string> names);
// The named image, drawn with its own colours (never tinted).
std::shared_ptr<Image> originalImageNamed(std::string_view name);
// Nothing for an empty name; else the named image stretching its middle between `capInsets`.
std::shared_ptr<Image> stretchImageWithImageName(std::string_view name, const EdgeInsets& capInsets);

class ImageOperation;
class ImageView;

// A downloaded image as an image to draw: what the cache's decoder made of it, else its bytes as
// PNG, JPEG or SVG (at the screen's scale, graphics/ImageData.h); nothing when they are none of these.
std::shared_ptr<Image> imageFromEncoded(const EncodedImage& encoded);
// Fills `view` from the image at `url` (http or https) through the shared image manager: the
// placeholder at once unless the image is in memory, then the image once it has come. Main thread.
std::shared_ptr<ImageOperation> setImageWithURL(const std::shared_ptr<ImageView>& view, const std::string& url,
                                                std::shared_ptr<Image> placeholder);

}  // namespace zt
