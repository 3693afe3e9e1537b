/*
 * Holds a Cairo image surface together with its pixels per point and builds such images from PNG
 * files, SVG documents rendered by librsvg, or a flat colour; each builder ends in fromSurface,
 * which takes over the one surface reference the destructor releases. Sizes are in points,
 * surfaces in pixels. drawSlice maps a source rectangle in points onto a target rectangle; draw
 * uses it once for a plain image and nine times for a copy made by resizable, which shares the
 * surface and adds cap insets.
 */
#include "graphics/Image.h"

#include "foundation/AtomicFile.h"
#include "graphics/GraphicsContext.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>

namespace zt {

// A scale of zero or below becomes 1; a 48-pixel-wide surface at scale 2 is 24 points wide.
Image::Image(cairo_surface_t* surface, double scale) : surface_(surface), scale_(scale > 0 ? scale : 1) {
    size_ = {cairo_image_surface_get_width(surface_) / scale_, cairo_image_surface_get_height(surface_) / scale_};
}

Image::~Image() { cairo_surface_destroy(surface_); }

// The reference is consumed on every path: a null or failed surface yields nullptr, destroying the
// surface if there is one.
std::shared_ptr<Image> Image::fromSurface(cairo_surface_t* surface, double scale) {
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        if (surface) cairo_surface_destroy(surface);
        return nullptr;
    }
    return std::shared_ptr<Image>(new Image(surface, scale));
}

std::shared_ptr<Image> Image::fromPNGFile(const std::string& path) {
    double scale = 1;
    std::string stem = path.size() > 4 ? path.substr(0, path.size() - 4) : path;
    if (stem.ends_with("@2x")) scale = 2;
    if (stem.ends_with("@3x")) scale = 3;
    return fromSurface(cairo_image_surface_create_from_png(path.c_str()), scale);
}

namespace {
// Releases `handle` on every path past the null check. Without an intrinsic size the picture
// counts as 16 x 16 points, and a given size overrides both; each side is at least one pixel, so
// 24 points at scale 1.5 make 36.
std::shared_ptr<Image> renderSVG(RsvgHandle* handle, double scale, std::optional<Size> size) {
    if (!handle) return nullptr;
    gdouble w = 0, h = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) || w <= 0 || h <= 0) w = h = 16;
    if (size) w = size->width, h = size->height;
    int pw = std::max(1, static_cast<int>(std::lround(w * scale)));
    int ph = std::max(1, static_cast<int>(std::lround(h * scale)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    RsvgRectangle viewport{0, 0, w, h};
    GError* error = nullptr;
    bool ok = rsvg_handle_render_document(handle, cr, &viewport, &error);
    cairo_destroy(cr);
    g_object_unref(handle);
    if (!ok) {
        if (error) g_error_free(error);
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return Image::fromSurface(surface, scale);
}
}  // namespace

std::shared_ptr<Image> Image::fromSVGData(std::string_view svg, double scale, std::optional<Size> size) {
    GError* error = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
    if (error) g_error_free(error);
    return renderSVG(handle, scale, size);
}

std::shared_ptr<Image> Image::fromSVGFile(const std::string& path, double scale, std::optional<Size> size) {
    // Read here rather than by librsvg: its file loading sets up GIO's virtual file system (a scan
    // of the GIO modules) on first use, which costs a launch more than all its images take to draw.
    auto svg = readFile(path);
    return svg ? fromSVGData(*svg, scale, size) : nullptr;
}

// Only a lower-case ".svg" ending is rendered; anything else is read as PNG, which takes its scale
// from the file name.
std::shared_ptr<Image> Image::fromFile(const std::string& path, double scale) {
    if (path.ends_with(".svg")) return fromSVGFile(path, scale);
    return fromPNGFile(path);
}

std::shared_ptr<Image> Image::withColor(const Color& color, Size size, double scale) {
    // The size in points is later pixels over scale, so it can differ slightly from `size` after
    // rounding.
    int pw = std::max(1, static_cast<int>(std::lround(size.width * scale)));
    int ph = std::max(1, static_cast<int>(std::lround(size.height * scale)));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
    cairo_paint(cr);
    cairo_destroy(cr);
    return fromSurface(surface, scale);
}

std::shared_ptr<Image> Image::resizable(const EdgeInsets& caps) const {
    // A second reference to the same surface: the original and the copy each release one, and only
    // the copy gets the caps.
    auto copy = std::shared_ptr<Image>(new Image(cairo_surface_reference(surface_), scale_));
    copy->caps_ = caps;
    return copy;
}

void Image::drawSlice(GraphicsContext& ctx, const Rect& src, const Rect& dst, double alpha) const {
    if (src.isEmpty() || dst.isEmpty()) return;
    cairo_t* cr = ctx.cairo();
    cairo_save(cr);
    cairo_rectangle(cr, dst.x(), dst.y(), dst.width(), dst.height());
    cairo_clip(cr);
    cairo_translate(cr, dst.x(), dst.y());
    // The slice has src.width() * scale_ pixels to fill dst.width() points: 10 points at scale 2
    // (20 pixels) into 30 points gives a factor of 1.5.
    cairo_scale(cr, dst.width() / (src.width() * scale_), dst.height() / (src.height() * scale_));
    // Each slice samples only its own pixels (a sub-surface padded at its edges), so stretching
    // never pulls in colour from the neighbouring slice.
    cairo_surface_t* slice = cairo_surface_create_for_rectangle(surface_, src.x() * scale_, src.y() * scale_,
                                                                src.width() * scale_, src.height() * scale_);
    cairo_set_source_surface(cr, slice, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_surface_destroy(slice);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
}

void Image::draw(GraphicsContext& ctx, const Rect& rect, double alpha) const {
    if (!isResizable()) {
        drawSlice(ctx, Rect({0, 0}, size_), rect, alpha);
        return;
    }
    // Columns and rows of the nine slices, in the image and in the target.
    const EdgeInsets& c = caps_;
    // A 30-point-wide image with caps of 10 and 10 drawn at x 0, width 100 gives sx 0, 10, 20, 30
    // and dx 0, 10, 90, 100: only the middle column stretches.
    double sx[4] = {0, c.left, size_.width - c.right, size_.width};
    double sy[4] = {0, c.top, size_.height - c.bottom, size_.height};
    double dx[4] = {rect.minX(), rect.minX() + c.left, rect.maxX() - c.right, rect.maxX()};
    double dy[4] = {rect.minY(), rect.minY() + c.top, rect.maxY() - c.bottom, rect.maxY()};
    // The slices meet on whole device pixels: an edge inside a pixel is covered partly by each of
    // two slices, and the two partial coverages leave a faint line through the image.
    cairo_t* cr = ctx.cairo();
    for (int i = 0; i < 4; ++i) {
        double x = dx[i], y = dy[i];
        cairo_user_to_device(cr, &x, &y);
        x = std::round(x);
        y = std::round(y);
        cairo_device_to_user(cr, &x, &y);
        dx[i] = x;
        dy[i] = y;
    }
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            Rect src(sx[col], sy[row], sx[col + 1] - sx[col], sy[row + 1] - sy[row]);
            Rect dst(dx[col], dy[row], dx[col + 1] - dx[col], dy[row + 1] - dy[row]);
            drawSlice(ctx, src, dst, alpha);
        }
    }
}

}  // namespace zt
