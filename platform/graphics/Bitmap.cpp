/*
 * Wraps a Cairo ARGB32 image surface, which each Bitmap owns and destroys, together with a scale
 * from points to pixels. Buffers of 2 MiB or more are allocated here on huge-page alignment and
 * handed to Cairo, which frees them with the surface; Cairo allocates smaller ones itself. Readers
 * flush the surface first so pending drawing shows.
 */
#include "graphics/Bitmap.h"

#include <cairo.h>

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <sys/mman.h>

namespace zt {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
const cairo_user_data_key_t kOwnPixels{};

// A buffer of a few megabytes is written page by page on its first frame, and each fresh 4 KiB
// page stops the writer in the kernel. Aligned on a huge page and marked for huge pages, it comes
// from the kernel in a few 2 MiB pages instead.
cairo_surface_t* createSurface(int width, int height) {
    width = std::max(1, width), height = std::max(1, height);
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    // Rounded up to whole huge pages, as aligned_alloc wants a multiple of the alignment: 1000 by
    // 600 pixels is 2,400,000 bytes, allocated as 4,194,304.
    const std::size_t length = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* pixels = bytes < kHugePage ? nullptr : std::aligned_alloc(kHugePage, length);
    if (!pixels) return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    madvise(pixels, length, MADV_HUGEPAGE);
    std::memset(pixels, 0, bytes);  // transparent, as cairo's own surfaces start
    cairo_surface_t* surface =
        cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32, width, height, stride);
    // std::free runs on the buffer when the surface is destroyed, tying its life to the surface's.
    cairo_surface_set_user_data(surface, &kOwnPixels, pixels, std::free);
    return surface;
}

}  // namespace

Bitmap::Bitmap(int pixelWidth, int pixelHeight, double scale)
    : surface_(createSurface(pixelWidth, pixelHeight)), scale_(scale > 0 ? scale : 1) {}

Bitmap::Bitmap(cairo_surface_t* surface, double scale) : surface_(surface), scale_(scale > 0 ? scale : 1) {}

Bitmap::~Bitmap() { cairo_surface_destroy(surface_); }

std::unique_ptr<Bitmap> Bitmap::fromPNGFile(const std::string& path, double scale) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    // Cairo returns an error surface rather than null, so failure shows only in the status.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    return std::make_unique<Bitmap>(s, scale);
}

int Bitmap::pixelWidth() const { return cairo_image_surface_get_width(surface_); }
int Bitmap::pixelHeight() const { return cairo_image_surface_get_height(surface_); }
int Bitmap::stride() const { return cairo_image_surface_get_stride(surface_); }

unsigned char* Bitmap::data() {
    cairo_surface_flush(surface_);
    return cairo_image_surface_get_data(surface_);
}

Color Bitmap::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return Color::clear();
    cairo_surface_flush(surface_);
    const unsigned char* row = cairo_image_surface_get_data(surface_) + y * stride();
    std::uint32_t v;
    std::memcpy(&v, row + 4 * x, 4);
    // A native-endian 32-bit word holds alpha in its top byte, with premultiplied red, green and
    // blue below.
    double a = ((v >> 24) & 0xff) / 255.0;
    if (a == 0) return Color::clear();
    // Dividing by alpha undoes premultiplication: alpha 128 with red 64 gives red about 0.5; the
    // cap catches rounding above 1.
    auto un = [a](std::uint32_t c) { return std::min(1.0, (c & 0xff) / 255.0 / a); };
    return {un(v >> 16), un(v >> 8), un(v), a};
}

void Bitmap::clear(const Color& color) {
    cairo_t* cr = cairo_create(surface_);
    // SOURCE writes the colour, alpha included, in place of the pixels instead of blending over
    // them, so clearing to transparent empties the bitmap.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a);
    cairo_paint(cr);
    cairo_destroy(cr);
}

bool Bitmap::writePNG(const std::string& path) const {
    cairo_surface_flush(surface_);
    return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace zt
