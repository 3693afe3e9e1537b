#include "graphics/Bitmap.h"

#include <cairo.h>

#include <cstdint>
#include <algorithm>
#include <cstring>

namespace zt {

Bitmap::Bitmap(int pixelWidth, int pixelHeight, double scale)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, pixelWidth), std::max(1, pixelHeight))),
      scale_(scale > 0 ? scale : 1) {}

Bitmap::Bitmap(cairo_surface_t* surface, double scale) : surface_(surface), scale_(scale > 0 ? scale : 1) {}

Bitmap::~Bitmap() { cairo_surface_destroy(surface_); }

std::unique_ptr<Bitmap> Bitmap::fromPNGFile(const std::string& path, double scale) {
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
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
    double a = ((v >> 24) & 0xff) / 255.0;
    if (a == 0) return Color::clear();
    auto un = [a](std::uint32_t c) { return std::min(1.0, (c & 0xff) / 255.0 / a); };
    return {un(v >> 16), un(v >> 8), un(v), a};
}

void Bitmap::clear(const Color& color) {
    cairo_t* cr = cairo_create(surface_);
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
