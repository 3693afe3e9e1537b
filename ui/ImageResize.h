#pragma once
// New images drawn from an image: scaled, filled through its shape, masked, cut round or rounded.

#include "graphics/Color.h"
#include "graphics/Image.h"

#include <array>
#include <memory>
#include <optional>

namespace zt {

// `image` drawn scaled into a new bitmap of `size` points at one pixel per point.
std::shared_ptr<Image> resizeImageToSize(const Image& image, Size size);
// An image of the same size at the screen's scale: `color` where `image` is opaque, else clear.
std::shared_ptr<Image> maskedImageWithColor(const Image& image, const Color& color);
// The shape of `image` filled with a gradient from the first colour (top-left) to the second
// (bottom-right), given as red, green, blue, alpha twice.
std::shared_ptr<Image> maskedImageWithColors(const Image& image, const std::array<double, 8>& components);
// `image` shown through the mask made of `mask`: dark mask pixels let it through, light ones not.
std::shared_ptr<Image> maskImageWithImage(const Image& image, const Image& mask);
// At scale 1: `image` clipped to the ellipse inset by `inset` points, the ellipse stroked with
// `borderColor` when one is given.
std::shared_ptr<Image> circleImageWithInset(const Image& image, double inset, const std::optional<Color>& borderColor,
                                            float borderWidth = 1);
// `image` in a bitmap of `size` pixels, clipped to a rectangle with corners of `radius`.
std::shared_ptr<Image> createRoundedRectWithSize(const Image& image, Size size, int radius);

}  // namespace zt
