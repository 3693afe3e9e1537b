#pragma once
// A drawing context on Cairo, in points: paths, strokes (width, caps, joins, dashes), solid and
// gradient fills, clipping, transforms, images and text. Fill and stroke colours are kept apart and
// saved and restored with the rest of the state.

#include "graphics/Color.h"
#include "graphics/Geometry.h"

#include <string>
#include <utility>
#include <vector>

typedef struct _cairo cairo_t;

namespace zt {

class Bitmap;
class Font;
class Image;
class TextLayout;

enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };
enum class FillRule { NonZero, EvenOdd };

struct Gradient {
    // (offset 0 to 1, colour), in order of offset.
    std::vector<std::pair<double, Color>> stops;
};

class GraphicsContext {
public:
    // Draws into `bitmap`, with one unit of user space a point (the bitmap's scale applied).
    explicit GraphicsContext(Bitmap& bitmap);
    // Draws into an existing Cairo context (takes a reference of its own).
    explicit GraphicsContext(cairo_t* cr);
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    void save();
    void restore();

    // Transforms of user space.
    void translate(double x, double y);
    void scale(double sx, double sy);
    void rotate(double radians);
    void concat(const AffineTransform& t);

    // Paths.
    void beginPath();
    void moveTo(Point p);
    void lineTo(Point p);
    void curveTo(Point c1, Point c2, Point end);
    // Angles in radians from the positive x axis; y grows downwards, so increasing angles turn clockwise
    // on screen.
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise = true);
    void addRect(const Rect& r);
    void addRoundedRect(const Rect& r, double radius);
    void addEllipse(const Rect& r);
    void addLineSegments(const std::vector<Point>& pointPairs);
    void closePath();

    // Stroke and fill state.
    void setLineWidth(double width);
    void setLineCap(LineCap cap);
    void setLineJoin(LineJoin join);
    void setMiterLimit(double limit);
    void setLineDash(const std::vector<double>& lengths, double phase = 0);
    void clearLineDash() { setLineDash({}); }
    void setFillColor(const Color& color) { state_.back().fill = color; }
    void setStrokeColor(const Color& color) { state_.back().stroke = color; }
    void setAntialias(bool on);
    void setFillRule(FillRule rule);

    // Painting the current path (each consumes it).
    void fillPath();
    void strokePath();
    void fillAndStrokePath();
    void fillPathWithLinearGradient(const Gradient& g, Point start, Point end);
    void fillPathWithRadialGradient(const Gradient& g, Point c0, double r0, Point c1, double r1);
    // Intersects the clip with the current path.
    void clip();

    // Shorthands on their own paths.
    void fillRect(const Rect& r);
    void strokeRect(const Rect& r);
    void fillEllipse(const Rect& r);
    void strokeEllipse(const Rect& r);
    void strokeLine(Point from, Point to);
    void clipToRect(const Rect& r);
    // The box of the current clip in user space (the whole target when nothing clips).
    Rect clipExtents() const;

    // Everything drawn until endTransparencyLayer() is composited at once with `alpha`.
    void beginTransparencyLayer(double alpha);
    void endTransparencyLayer();

    void drawImage(const Image& image, const Rect& rect, double alpha = 1);
    // Fills `rect` with `image` repeated at its own size, from the rectangle's origin.
    void fillRectWithPattern(const Image& image, const Rect& rect);
    // One line of text with its top-left at `origin` (for text that changes every frame; views
    // keep a TextLayout instead).
    void drawText(const std::string& text, Point origin, const Font& font, const Color& color);
    void drawLayout(const TextLayout& layout, Point origin, const Color& color);

    cairo_t* cairo() const { return cr_; }

private:
    struct State {
        Color fill = Color::black();
        Color stroke = Color::black();
    };
    void useColor(const Color& c);

    cairo_t* cr_;
    std::vector<State> state_{State{}};
    std::vector<double> layerAlpha_;
};

}  // namespace zt
