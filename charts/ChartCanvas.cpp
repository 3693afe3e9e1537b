#include "charts/ChartCanvas.h"

#include "graphics/GraphicsContext.h"

#include <cairo.h>
#include <cmath>

namespace zt {

void ChartCanvas::fillToBaseline(const std::vector<Point>& points, double baseline, const Color& color) {
    if (points.empty()) return;
    std::vector<Point> polygon;
    polygon.reserve(points.size() + 2);
    if (points.front().y != baseline) polygon.push_back({points.front().x, baseline});
    polygon.insert(polygon.end(), points.begin(), points.end());
    if (points.back().y != baseline) polygon.push_back({points.back().x, baseline});
    fillPolygon(polygon, color);
}

CairoChartCanvas::CairoChartCanvas(GraphicsContext& ctx) : ctx_(ctx), painter_(ctx.cairo()) {
    double dx = 1, dy = 0;
    cairo_user_to_device_distance(ctx.cairo(), &dx, &dy);
    deviceScale_ = std::hypot(dx, dy) > 0 ? std::hypot(dx, dy) : 1;
    ctx_.save();
    ctx_.setAntialias(true);
    ctx_.setLineCap(LineCap::Butt);
    ctx_.beginPath();
}

CairoChartCanvas::~CairoChartCanvas() {
    flush();
    ctx_.restore();
}

void CairoChartCanvas::setStyle(const StrokeStyle& style) {
    if (haveStyle_ && style == style_) return;
    flush();
    style_ = style;
    haveStyle_ = true;
    ctx_.setStrokeColor(style.color);
    setPathWidth(style.width);
    if (style.dashed)
        ctx_.setLineDash({1, 1}, 0);
    else
        ctx_.clearLineDash();
}

// A straight line's cross coordinate on the middle of a device pixel when the line covers an odd
// number of pixels, on a pixel edge otherwise, so 0.5- and 1-point lines stay crisp at any scale.
double CairoChartCanvas::snap(double v) const {
    double pixels = std::round(style_.width * deviceScale_);
    double d = v * deviceScale_;
    double snapped = static_cast<long long>(pixels) % 2 == 1 ? std::floor(d) + 0.5 : std::round(d);
    return snapped / deviceScale_;
}

// A snapped straight line of two device pixels or more covers whole pixels: its width is rounded
// to them, so its sides fall on pixel edges where snap() puts its middle and it is filled without
// blending. Thinner lines keep their width.
double CairoChartCanvas::straightWidth() const {
    const double pixels = style_.width * deviceScale_;
    return pixels >= 2 ? std::round(pixels) / deviceScale_ : style_.width;
}

// The width the pending path is stroked with; a path of another width is stroked first.
void CairoChartCanvas::setPathWidth(double width) {
    if (width == pathWidth_) return;
    if (pending_) {
        ctx_.strokePath();
        pending_ = false;
    }
    ctx_.setLineWidth(width);
    pathWidth_ = width;
}

void CairoChartCanvas::segment(Point from, Point to, bool snapToPixels) {
    if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(to.x) || !std::isfinite(to.y)) return;
    if (!snapToPixels && !style_.dashed && painter_.usable()) {
        if (!run_.empty() && (from.x != run_.back().x || from.y != run_.back().y)) strokeRun();
        if (run_.empty()) {
            flushBoxes();
            run_.push_back(from);
        }
        run_.push_back(to);
        return;
    }
    strokeRun();
    double width = style_.width;
    if (snapToPixels && (from.x == to.x || from.y == to.y)) {
        width = straightWidth();
        if (from.x == to.x) from.x = to.x = snap(from.x);
        else from.y = to.y = snap(from.y);
    }
    PolylinePainter::FixedBox box;
    if (!style_.dashed && style_.color.a >= 1 && painter_.usable() && painter_.strokeBox(from, to, width, box)) {
        if (pending_) {
            ctx_.strokePath();
            pending_ = false;
        }
        if (!boxSegments_.empty() && from == boxSegments_.back().to) boxesJoin_ = true;
        boxes_.push_back(box);
        boxSegments_.push_back({from, to, width});
        return;
    }
    flushBoxes();
    addToPath(from, to, width);
}

void CairoChartCanvas::addToPath(Point from, Point to, double width) {
    setPathWidth(width);
    // A dashed line starts its pattern afresh: each is a path of its own.
    if (!pending_ || style_.dashed || from.x != last_.x || from.y != last_.y) {
        if (style_.dashed) flush();
        ctx_.moveTo(from);
    }
    ctx_.lineTo(to);
    last_ = to;
    pending_ = true;
}

void CairoChartCanvas::flushBoxes() {
    if (boxSegments_.empty()) return;
    if (boxesJoin_ || !painter_.fillBoxes(boxes_, style_.color)) {
        for (const BoxSegment& s : boxSegments_) addToPath(s.from, s.to, s.width);
        ctx_.strokePath();
        pending_ = false;
    }
    boxes_.clear();
    boxSegments_.clear();
    boxesJoin_ = false;
}

void CairoChartCanvas::fillPolygon(const std::vector<Point>& points, const Color& color) {
    flush();
    bool first = true;
    for (const Point& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;  // a point without a place is left out
        if (first) ctx_.moveTo(p);
        else ctx_.lineTo(p);
        first = false;
    }
    if (first) return;
    ctx_.closePath();
    ctx_.setFillColor(color);
    ctx_.fillPath();
}

// The pending polyline: painted directly, or (turning back on itself) added to Cairo's path.
void CairoChartCanvas::strokeRun() {
    if (run_.empty()) return;
    flushBoxes();
    if (PolylinePainter::drawable(run_)) {
        painter_.stroke(run_, style_.width, style_.color);
    } else {
        setPathWidth(style_.width);
        if (!pending_ || run_.front().x != last_.x || run_.front().y != last_.y) ctx_.moveTo(run_.front());
        for (size_t i = 1; i < run_.size(); ++i) ctx_.lineTo(run_[i]);
        last_ = run_.back();
        pending_ = true;
    }
    run_.clear();
}

void CairoChartCanvas::fillToBaseline(const std::vector<Point>& points, double baseline, const Color& color) {
    flush();
    if (painter_.usable() && painter_.fillToBaseline(points, baseline, color)) return;
    ChartCanvas::fillToBaseline(points, baseline, color);
}

void CairoChartCanvas::flush() {
    strokeRun();
    flushBoxes();
    if (!pending_) return;
    ctx_.strokePath();
    pending_ = false;
}

}  // namespace zt
