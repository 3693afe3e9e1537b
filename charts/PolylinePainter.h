#pragma once
// Paints a chart's polylines (x never decreasing, as every series over bars or minutes runs)
// straight into the pixels of an image surface, antialiased by each pixel's distance to the line.
// Cairo's general stroker and sampling rasteriser spend most of a chart's frame on them; walking
// the columns once, with only the few segments that reach each column, touches each covered
// pixel once. Used only where the result matches what Cairo would draw: an ARGB32 image target,
// the OVER operator, a transform that only scales and moves, and a clip of at most one rectangle
// on whole pixels; elsewhere `usable()` is false and the caller strokes through Cairo.
#include "graphics/Color.h"
#include "graphics/Geometry.h"

#include <cstdint>
#include <vector>

typedef struct _cairo cairo_t;

namespace zt {

class PolylinePainter {
public:
    explicit PolylinePainter(cairo_t* cr);
    bool usable() const { return usable_; }
    // True when `points` (user space) run left to right, or right to left, never turning back.
    static bool drawable(const std::vector<Point>& points);
    // Strokes `points` `width` wide in `color`: joins rounded, ends cut square at the first and
    // last point's x. Points must be finite and `drawable`.
    void stroke(const std::vector<Point>& points, double width, const Color& color);
    // An axis-aligned box in device pixels, in Cairo's 24.8 fixed point.
    struct FixedBox {
        int x0, y0, x1, y1;
    };
    // The box Cairo strokes for a horizontal or vertical segment (user space) `width` wide with
    // butt caps; none for any other segment or one of no length.
    bool strokeBox(Point from, Point to, double width, FixedBox& box) const;
    // Fills `boxes` in an opaque `color`, pixel for pixel as Cairo strokes them (each pixel covered
    // by its area, rounded as Cairo rounds). Returns false, painting nothing, when the colour is
    // not opaque, Cairo would not stroke them as boxes, or two boxes share a pixel (Cairo would
    // cover that pixel once with their sum).
    bool fillBoxes(std::vector<FixedBox>& boxes, const Color& color);
    // Fills the area between `points` and the line y = `baseline`, over the points' x span.
    // Non-finite points are left out; returns false (painting nothing) when the rest turn back.
    bool fillToBaseline(const std::vector<Point>& points, double baseline, const Color& color);

private:
    struct Source;
    // Blends `coverage` (0-255) of the source into one pixel.
    static void blend(uint32_t* pixel, const Source& source, uint32_t coverage);
    uint32_t* row(int y) const { return reinterpret_cast<uint32_t*>(pixels_ + static_cast<ptrdiff_t>(y) * stride_); }
    void markDirty(int x0, int y0, int x1, int y1) const;

    cairo_t* cr_;
    bool usable_ = false;
    double sx_ = 1, sy_ = 1, tx_ = 0, ty_ = 0;  // user -> device pixels
    int clipX0_ = 0, clipY0_ = 0, clipX1_ = 0, clipY1_ = 0;  // device pixels, half open
    unsigned char* pixels_ = nullptr;
    int stride_ = 0;
    std::vector<Point> device_;
    std::vector<int> interiorTop_, interiorBottom_;  // per column of an area, its rows covered whole
};

}  // namespace zt
