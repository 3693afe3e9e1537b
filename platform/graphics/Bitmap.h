#pragma once
// A pixel buffer (premultiplied ARGB, Cairo's image surface) with the scale of the screen it is
// drawn for: a width of W points is W * scale pixels.

#include "graphics/Color.h"
#include "graphics/Geometry.h"

#include <memory>
#include <string>

typedef struct _cairo_surface cairo_surface_t;

namespace zt {

class Bitmap {
public:
    Bitmap(int pixelWidth, int pixelHeight, double scale = 1);
    // Takes over one reference to an image surface.
    Bitmap(cairo_surface_t* surface, double scale);
    ~Bitmap();
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    static std::unique_ptr<Bitmap> fromPNGFile(const std::string& path, double scale = 1);

    int pixelWidth() const;
    int pixelHeight() const;
    double scale() const { return scale_; }
    Size size() const { return {pixelWidth() / scale_, pixelHeight() / scale_}; }

    // Straight (not premultiplied) colour of one pixel; transparent outside the bitmap.
    Color pixel(int x, int y) const;
    // The pixel under a point given in points.
    Color colorAt(Point p) const { return pixel(static_cast<int>(p.x * scale_), static_cast<int>(p.y * scale_)); }
    void clear(const Color& color = Color::clear());
    bool writePNG(const std::string& path) const;

    cairo_surface_t* surface() const { return surface_; }
    unsigned char* data();
    int stride() const;

private:
    cairo_surface_t* surface_;
    double scale_;
};

}  // namespace zt
