/*
 * Every function draws into a Canvas, a cairo ARGB32 surface sized in pixels whose context is
 * scaled so drawing is in points, and hands it out as an Image through finish(). Shape fills go
 * through maskWith, which maps a mask image's pixels onto a rectangle in points.
 * maskImageWithImage first renders the mask over white, turns its luminance into an A8 coverage
 * surface, and masks the image by that.
 */
#include "ImageResize.h"

#include "graphics/Bitmap.h"
#include "graphics/GraphicsContext.h"
#include "views/DeviceProfile.h"

#include <cairo.h>
#include <cmath>

namespace zt {

namespace {

// A new transparent surface of `size` points at `scale`, with a context in points.
struct Canvas {
    // Pixel size is ceil(points times scale), at least 1: 10.2 points at scale 3 gives 31 pixels,
    // and a zero size gives a 1x1 surface.
    Canvas(Size size, double scale)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, static_cast<int>(std::ceil(size.width * scale))),
                                             std::max(1, static_cast<int>(std::ceil(size.height * scale))))),
          cr(cairo_create(surface)),
          ctx(cr),
          scale(scale) {
        // The context is scaled once here, so all later drawing and rects are in points.
        cairo_scale(cr, scale, scale);
    }
    ~Canvas() {
        cairo_destroy(cr);
        // After finish() the surface is null, so only an unfinished canvas destroys its surface; a
        // finished one has passed it to the Image.
        if (surface) cairo_surface_destroy(surface);
    }
    // Call at most once. The flush makes pending drawing reach the pixels before the Image takes
    // the surface.
    std::shared_ptr<Image> finish() {
        cairo_surface_flush(surface);
        auto* done = surface;
        surface = nullptr;
        return Image::fromSurface(done, scale);
    }
    cairo_surface_t* surface;
    cairo_t* cr;
    GraphicsContext ctx;
    double scale;
};

Rect whole(const Image& image) {
    return {{0, 0}, image.size()};
}

// Paints the current source through the alpha of `image` drawn over `rect`.
void maskWith(cairo_t* cr, const Image& image, const Rect& rect) {
    cairo_pattern_t* mask = cairo_pattern_create_for_surface(image.surface());
    cairo_matrix_t matrix;
    // The pattern matrix maps user points to mask pixels: a 20-point image at scale 2 masked over
    // a 20-point rect gives a factor of 2.
    cairo_matrix_init_scale(&matrix, image.size().width * image.scale() / rect.size.width,
                            image.size().height * image.scale() / rect.size.height);
    // cairo applies this translation before the scale, so the point at rect.origin maps to mask
    // pixel (0, 0).
    cairo_matrix_translate(&matrix, -rect.origin.x, -rect.origin.y);
    cairo_pattern_set_matrix(mask, &matrix);
    cairo_mask(cr, mask);
    cairo_pattern_destroy(mask);
}

}  // namespace

std::shared_ptr<Image> resizeImageToSize(const Image& image, Size size) {
    // At scale 1, `size` in points is also the pixel size.
    Canvas canvas(size, 1);
    image.draw(canvas.ctx, {{0, 0}, size});
    return canvas.finish();
}

std::shared_ptr<Image> maskedImageWithColor(const Image& image, const Color& color) {
    Canvas canvas(image.size(), DeviceProfile::current().scale);
    cairo_set_source_rgba(canvas.cr, color.r, color.g, color.b, color.a);
    // Painting the colour source through the image's alpha leaves the colour where the image is
    // opaque and transparency elsewhere.
    maskWith(canvas.cr, image, whole(image));
    return canvas.finish();
}

std::shared_ptr<Image> maskedImageWithColors(const Image& image, const std::array<double, 8>& c) {
    auto size = image.size();
    Canvas canvas(size, DeviceProfile::current().scale);
    // The gradient runs diagonally, from (0, 0) to (width, height) in points.
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, size.width, size.height);
    cairo_pattern_add_color_stop_rgba(gradient, 0, c[0], c[1], c[2], c[3]);
    cairo_pattern_add_color_stop_rgba(gradient, 1, c[4], c[5], c[6], c[7]);
    cairo_set_source(canvas.cr, gradient);
    maskWith(canvas.cr, image, whole(image));
    // cairo_set_source holds its own reference to the pattern, so it is released only after the
    // mask has been drawn.
    cairo_pattern_destroy(gradient);
    return canvas.finish();
}

std::shared_ptr<Image> maskImageWithImage(const Image& image, const Image& mask) {
    // The mask's pixels become coverage: black lets the image through, white keeps it out.
    Bitmap coverage(static_cast<int>(std::lround(mask.size().width * mask.scale())),
                    static_cast<int>(std::lround(mask.size().height * mask.scale())), mask.scale());
    {
        GraphicsContext ctx(coverage);
        // Filling with white first makes the transparent parts of the mask read as white, so they
        // keep the image out.
        ctx.setFillColor(Color::white());
        ctx.fillRect(whole(mask));
        mask.draw(ctx, whole(mask));
    }
    auto* alpha = cairo_image_surface_create(CAIRO_FORMAT_A8, coverage.pixelWidth(), coverage.pixelHeight());
    // Flushed before its pixels are written directly and marked dirty after, as cairo requires for
    // direct access.
    cairo_surface_flush(alpha);
    auto* out = cairo_image_surface_get_data(alpha);
    int stride = cairo_image_surface_get_stride(alpha);
    for (int y = 0; y < coverage.pixelHeight(); ++y) {
        for (int x = 0; x < coverage.pixelWidth(); ++x) {
            auto p = coverage.pixel(x, y);
            double luminance = 0.299 * p.r + 0.587 * p.g + 0.114 * p.b;
            // Coverage is 255 minus the luminance scaled to 255: black gives 255, white gives 0,
            // and mid grey 0.5 gives lround(127.5) = 128.
            out[y * stride + x] = static_cast<unsigned char>(std::lround((1 - luminance) * 255));
        }
    }
    cairo_surface_mark_dirty(alpha);
    auto alphaImage = Image::fromSurface(alpha, mask.scale());
    Canvas canvas(image.size(), image.scale());
    // The image is drawn into a group that then becomes the source, so masking applies to it as a
    // whole.
    cairo_push_group(canvas.cr);
    image.draw(canvas.ctx, whole(image));
    cairo_pop_group_to_source(canvas.cr);
    // The mask is stretched over the image's whole rect, so a mask of another size is scaled to
    // fit.
    if (alphaImage) maskWith(canvas.cr, *alphaImage, whole(image));
    return canvas.finish();
}

std::shared_ptr<Image> circleImageWithInset(const Image& image, double inset, const std::optional<Color>& borderColor,
                                            float borderWidth) {
    auto size = image.size();
    Canvas canvas(size, 1);
    // The inset shrinks the ellipse on each side: a 100 by 100 image with an inset of 5 gives a 90
    // by 90 ellipse at (5, 5).
    Rect ellipse{{inset, inset}, {size.width - 2 * inset, size.height - 2 * inset}};
    canvas.ctx.save();
    canvas.ctx.beginPath();
    canvas.ctx.addEllipse(ellipse);
    canvas.ctx.clip();
    image.draw(canvas.ctx, whole(image));
    // Restoring drops the clip, so the border stroke below is not cut to the ellipse and its outer
    // half shows.
    canvas.ctx.restore();
    if (borderColor) {
        canvas.ctx.setStrokeColor(*borderColor);
        canvas.ctx.setLineWidth(borderWidth);
        canvas.ctx.strokeEllipse(ellipse);
    }
    return canvas.finish();
}

std::shared_ptr<Image> createRoundedRectWithSize(const Image& image, Size size, int radius) {
    // The size is floored to whole pixels: 40.7 by 30.2 gives 40 by 30.
    Size pixels{std::floor(size.width), std::floor(size.height)};
    Canvas canvas(pixels, 1);
    canvas.ctx.beginPath();
    // A radius of 0 clips to the plain rectangle.
    if (radius == 0) {
        canvas.ctx.addRect({{0, 0}, pixels});
    } else {
        canvas.ctx.addRoundedRect({{0, 0}, pixels}, radius);
    }
    canvas.ctx.clip();
    image.draw(canvas.ctx, {{0, 0}, pixels});
    return canvas.finish();
}

}  // namespace zt
