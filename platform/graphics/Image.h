#pragma once
// Immutable images in points: a pixel surface and the scale it was made at. Loaded from PNG or
// rendered from SVG at a screen's scale; a resizable image stretches its middle between cap insets
// (nine-slice) and keeps its corners.

#include "graphics/Color.h"
#include "graphics/Geometry.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct _cairo_surface cairo_surface_t;

namespace zt {

class GraphicsContext;

class Image {
public:
    // A PNG file; "name@2x.png" and "name@3x.png" carry their scale in the name, others are at scale 1.
    static std::shared_ptr<Image> fromPNGFile(const std::string& path);
    // An SVG document rendered at `scale` pixels per point (its own size taken as points), or at
    // `size` points when given.
    static std::shared_ptr<Image> fromSVGData(std::string_view svg, double scale, std::optional<Size> size = {});
    // The same for a file, read whole and parsed like data: references to other files (images,
    // style sheets) are not followed.
    static std::shared_ptr<Image> fromSVGFile(const std::string& path, double scale, std::optional<Size> size = {});
    // A file by its extension (.png or .svg); `scale` applies to SVG only.
    static std::shared_ptr<Image> fromFile(const std::string& path, double scale);
    // A plain rectangle of colour.
    static std::shared_ptr<Image> withColor(const Color& color, Size size = {1, 1}, double scale = 1);
    // Takes over one reference to an image surface.
    static std::shared_ptr<Image> fromSurface(cairo_surface_t* surface, double scale);

    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    Size size() const { return size_; }
    double scale() const { return scale_; }
    const EdgeInsets& capInsets() const { return caps_; }
    bool isResizable() const { return !caps_.isZero(); }

    // The same pixels, stretching between `caps` when drawn larger than their size.
    std::shared_ptr<Image> resizable(const EdgeInsets& caps) const;

    // Draws scaled into `rect` (nine-slice for a resizable image).
    void draw(GraphicsContext& ctx, const Rect& rect, double alpha = 1) const;
    cairo_surface_t* surface() const { return surface_; }

private:
    Image(cairo_surface_t* surface, double scale);
    void drawSlice(GraphicsContext& ctx, const Rect& src, const Rect& dst, double alpha) const;

    cairo_surface_t* surface_;
    double scale_;
    Size size_;
    EdgeInsets caps_;
};

}  // namespace zt
