/*
 * Wraps one Cairo context. Cairo keeps the matrix, path, clip and line settings, while fill and
 * stroke colours live in state_, a stack that save and restore move in step with cairo_save and
 * cairo_restore. A colour reaches Cairo only when a fill or stroke sets it as the source just
 * before painting, so gradients, layers and image patterns can replace the source without touching
 * the stored colours. The shorthands start a new path, then build and paint it in one call, and
 * text goes through TextLayout.
 */
#include "graphics/GraphicsContext.h"

#include "graphics/Bitmap.h"
#include "graphics/Image.h"
#include "graphics/TextLayout.h"

#include <cairo.h>

#include <cmath>
#include <numbers>

namespace zt {

GraphicsContext::GraphicsContext(Bitmap& bitmap) : cr_(cairo_create(bitmap.surface())) {
    // The bitmap's scale becomes the base matrix, so one unit of user space is one point: at scale
    // 3 a 10-point square covers 30 pixels.
    cairo_scale(cr_, bitmap.scale(), bitmap.scale());
}

// The extra reference balances the destructor's cairo_destroy and leaves the caller's own
// reference valid.
GraphicsContext::GraphicsContext(cairo_t* cr) : cr_(cairo_reference(cr)) {}

GraphicsContext::~GraphicsContext() { cairo_destroy(cr_); }

void GraphicsContext::save() {
    cairo_save(cr_);
    // The top entry is copied, so colours set after save are dropped at restore; state_ starts
    // with one entry, so back() always exists.
    state_.push_back(state_.back());
}

void GraphicsContext::restore() {
    if (state_.size() <= 1) return;  // unbalanced restore: keep the base state
    // Cairo is restored only when state_ pops, so the two stacks keep the same depth.
    cairo_restore(cr_);
    state_.pop_back();
}

void GraphicsContext::translate(double x, double y) { cairo_translate(cr_, x, y); }
void GraphicsContext::scale(double sx, double sy) { cairo_scale(cr_, sx, sy); }
void GraphicsContext::rotate(double radians) { cairo_rotate(cr_, radians); }
void GraphicsContext::concat(const AffineTransform& t) {
    cairo_matrix_t m{t.a, t.b, t.c, t.d, t.tx, t.ty};
    cairo_transform(cr_, &m);
}

void GraphicsContext::beginPath() { cairo_new_path(cr_); }
void GraphicsContext::moveTo(Point p) { cairo_move_to(cr_, p.x, p.y); }
void GraphicsContext::lineTo(Point p) { cairo_line_to(cr_, p.x, p.y); }
void GraphicsContext::curveTo(Point c1, Point c2, Point end) {
    cairo_curve_to(cr_, c1.x, c1.y, c2.x, c2.y, end.x, end.y);
}
void GraphicsContext::addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) {
    // The clockwise flag picks increasing angles: from 0 to pi/2 it draws the quarter through the
    // right and bottom, while false draws the other three quarters through the top.
    if (clockwise)
        cairo_arc(cr_, center.x, center.y, radius, startAngle, endAngle);
    else
        cairo_arc_negative(cr_, center.x, center.y, radius, startAngle, endAngle);
}
void GraphicsContext::addRect(const Rect& r) { cairo_rectangle(cr_, r.x(), r.y(), r.width(), r.height()); }

void GraphicsContext::addRoundedRect(const Rect& r, double radius) {
    // The radius is clamped to half the shorter side so that opposite corners never overlap: a
    // 40x10 rect with radius 8 gets radius 5 and fully round ends.
    radius = std::min({radius, r.width() / 2, r.height() / 2});
    if (radius <= 0) return addRect(r);
    constexpr double pi = std::numbers::pi;
    // A new sub-path keeps the first arc from being joined by a line to the previous current
    // point; each later arc is joined to the last by the straight edge between corners.
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, r.maxX() - radius, r.minY() + radius, radius, -pi / 2, 0);
    cairo_arc(cr_, r.maxX() - radius, r.maxY() - radius, radius, 0, pi / 2);
    cairo_arc(cr_, r.minX() + radius, r.maxY() - radius, radius, pi / 2, pi);
    cairo_arc(cr_, r.minX() + radius, r.minY() + radius, radius, pi, 3 * pi / 2);
    cairo_close_path(cr_);
}

void GraphicsContext::addEllipse(const Rect& r) {
    if (r.width() <= 0 || r.height() <= 0) return;
    cairo_save(cr_);
    cairo_translate(cr_, r.midX(), r.midY());
    cairo_scale(cr_, r.width() / 2, r.height() / 2);
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, 0, 0, 1, 0, 2 * std::numbers::pi);
    cairo_close_path(cr_);
    // Restoring drops only the scaling matrix: the circle is already stored in device space as an
    // ellipse, and later strokes use the unscaled line width.
    cairo_restore(cr_);
}

void GraphicsContext::addLineSegments(const std::vector<Point>& pts) {
    // Points pair up into separate segments: with five points, 0-1 and 2-3 are drawn and point 4
    // is ignored.
    for (size_t i = 0; i + 1 < pts.size(); i += 2) {
        cairo_move_to(cr_, pts[i].x, pts[i].y);
        cairo_line_to(cr_, pts[i + 1].x, pts[i + 1].y);
    }
}

void GraphicsContext::closePath() { cairo_close_path(cr_); }

void GraphicsContext::setLineWidth(double width) { cairo_set_line_width(cr_, width); }
void GraphicsContext::setLineCap(LineCap cap) {
    cairo_set_line_cap(cr_, cap == LineCap::Butt    ? CAIRO_LINE_CAP_BUTT
                            : cap == LineCap::Round ? CAIRO_LINE_CAP_ROUND
                                                    : CAIRO_LINE_CAP_SQUARE);
}
void GraphicsContext::setLineJoin(LineJoin join) {
    cairo_set_line_join(cr_, join == LineJoin::Miter   ? CAIRO_LINE_JOIN_MITER
                             : join == LineJoin::Round ? CAIRO_LINE_JOIN_ROUND
                                                       : CAIRO_LINE_JOIN_BEVEL);
}
void GraphicsContext::setMiterLimit(double limit) { cairo_set_miter_limit(cr_, limit); }
void GraphicsContext::setLineDash(const std::vector<double>& lengths, double phase) {
    // Cairo rejects a pattern of only zeros; treat it as no dash.
    bool any = false;
    for (double l : lengths) any = any || l > 0;
    cairo_set_dash(cr_, any ? lengths.data() : nullptr, any ? static_cast<int>(lengths.size()) : 0, phase);
}
void GraphicsContext::setAntialias(bool on) {
    cairo_set_antialias(cr_, on ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}
void GraphicsContext::setFillRule(FillRule rule) {
    cairo_set_fill_rule(cr_, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
}

void GraphicsContext::useColor(const Color& c) { cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a); }

void GraphicsContext::fillPath() {
    // The colour is read from the top of state_ and set as Cairo's source now, replacing whatever
    // a gradient or layer left there.
    useColor(state_.back().fill);
    cairo_fill(cr_);
}
void GraphicsContext::strokePath() {
    useColor(state_.back().stroke);
    cairo_stroke(cr_);
}
void GraphicsContext::fillAndStrokePath() {
    useColor(state_.back().fill);
    // fill_preserve keeps the path, so the stroke outlines the same shape and is drawn over the
    // fill's edge.
    cairo_fill_preserve(cr_);
    strokePath();
}

namespace {
void addStops(cairo_pattern_t* p, const Gradient& g) {
    for (const auto& [offset, c] : g.stops) cairo_pattern_add_color_stop_rgba(p, offset, c.r, c.g, c.b, c.a);
}
}  // namespace

void GraphicsContext::fillPathWithLinearGradient(const Gradient& g, Point start, Point end) {
    cairo_pattern_t* p = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    addStops(p, g);
    // Cairo holds its own reference to the pattern as source, so it can be destroyed after the
    // fill; the gradient stays the source until the next colour paint.
    cairo_set_source(cr_, p);
    cairo_fill(cr_);
    cairo_pattern_destroy(p);
}

void GraphicsContext::fillPathWithRadialGradient(const Gradient& g, Point c0, double r0, Point c1, double r1) {
    cairo_pattern_t* p = cairo_pattern_create_radial(c0.x, c0.y, r0, c1.x, c1.y, r1);
    addStops(p, g);
    cairo_set_source(cr_, p);
    cairo_fill(cr_);
    cairo_pattern_destroy(p);
}

// The clip can only narrow, and nothing here resets it, so only restore widens it again; wrap
// temporary clips in save and restore.
void GraphicsContext::clip() { cairo_clip(cr_); }

void GraphicsContext::fillRect(const Rect& r) {
    beginPath();
    addRect(r);
    fillPath();
}
void GraphicsContext::strokeRect(const Rect& r) {
    beginPath();
    addRect(r);
    strokePath();
}
void GraphicsContext::fillEllipse(const Rect& r) {
    beginPath();
    addEllipse(r);
    fillPath();
}
void GraphicsContext::strokeEllipse(const Rect& r) {
    beginPath();
    addEllipse(r);
    strokePath();
}
void GraphicsContext::strokeLine(Point from, Point to) {
    beginPath();
    moveTo(from);
    lineTo(to);
    strokePath();
}
void GraphicsContext::clipToRect(const Rect& r) {
    beginPath();
    addRect(r);
    clip();
}

Rect GraphicsContext::clipExtents() const {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

void GraphicsContext::beginTransparencyLayer(double alpha) {
    // push_group redirects drawing to an intermediate surface and also saves Cairo's state, so
    // transforms and clips set inside the layer end with it; state_ is not pushed, so colours set
    // inside persist.
    cairo_push_group(cr_);
    layerAlpha_.push_back(alpha);
}

void GraphicsContext::endTransparencyLayer() {
    // An end without a begin does nothing; nested layers each pop their own alpha.
    if (layerAlpha_.empty()) return;
    cairo_pop_group_to_source(cr_);
    cairo_paint_with_alpha(cr_, layerAlpha_.back());
    layerAlpha_.pop_back();
}

void GraphicsContext::drawImage(const Image& image, const Rect& rect, double alpha) { image.draw(*this, rect, alpha); }

void GraphicsContext::fillRectWithPattern(const Image& image, const Rect& rect) {
    if (!image.surface() || image.size().width <= 0 || image.size().height <= 0) return;
    cairo_save(cr_);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image.surface());
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    // Pattern space is the image's pixels: one point of user space is `scale` pixels.
    cairo_matrix_t matrix;
    cairo_matrix_init_scale(&matrix, image.scale(), image.scale());
    // The translate acts first on user coordinates, then the scale: with image scale 2 and rect
    // origin (10,20), user (15,20) maps to (5,0) and then to pattern (10,0), so tiles start at the
    // rect's origin and 5 points span 10 image pixels.
    cairo_matrix_translate(&matrix, -rect.x(), -rect.y());
    cairo_pattern_set_matrix(pattern, &matrix);
    cairo_set_source(cr_, pattern);
    cairo_rectangle(cr_, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_fill(cr_);
    cairo_pattern_destroy(pattern);
    cairo_restore(cr_);
}

void GraphicsContext::drawText(const std::string& text, Point origin, const Font& font, const Color& color) {
    // A new layout is built and measured on each call.
    TextLayout layout;
    layout.setFont(font);
    layout.setText(text);
    layout.draw(*this, origin, color);
}

void GraphicsContext::drawLayout(const TextLayout& layout, Point origin, const Color& color) {
    layout.draw(*this, origin, color);
}

}  // namespace zt
