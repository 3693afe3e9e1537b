#include "charts/PolylinePainter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace zt {

namespace {

// Far outside any surface, small enough for the pixel loops' integers.
double bounded(double v) { return std::clamp(v, -1.0e6, 1.0e6); }

// A segment from `a` along `d`, with 1 / |d|^2 kept for the pixel loop.
struct Piece {
    Point a, d;
    double inverseLength2;
    double distance2(double px, double py) const {
        const double ex = px - a.x, ey = py - a.y;
        const double t = std::clamp((ex * d.x + ey * d.y) * inverseLength2, 0.0, 1.0);
        const double fx = ex - t * d.x, fy = ey - t * d.y;
        return fx * fx + fy * fy;
    }
};

}  // namespace

PolylinePainter::PolylinePainter(cairo_t* cr) : cr_(cr) {
    if (!cr || cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return;
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32)
        return;
    double dsx = 1, dsy = 1, dox = 0, doy = 0;
    cairo_surface_get_device_scale(target, &dsx, &dsy);
    cairo_surface_get_device_offset(target, &dox, &doy);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0 || dsx != 1 || dsy != 1 || !(m.xx > 0) || !(m.yy > 0)) return;
    sx_ = m.xx, sy_ = m.yy, tx_ = m.x0 + dox, ty_ = m.y0 + doy;

    const int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
    clipX0_ = 0, clipY0_ = 0, clipX1_ = width, clipY1_ = height;
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    bool exact = clip->status == CAIRO_STATUS_SUCCESS && clip->num_rectangles <= 1;
    if (exact && clip->num_rectangles == 1) {
        // In user space; a clip that does not fall on whole pixels is left to Cairo.
        const cairo_rectangle_t& r = clip->rectangles[0];
        const double x0 = r.x * sx_ + tx_, y0 = r.y * sy_ + ty_, x1 = (r.x + r.width) * sx_ + tx_,
                     y1 = (r.y + r.height) * sy_ + ty_;
        for (double v : {x0, y0, x1, y1}) exact = exact && std::fabs(v - std::round(v)) < 1e-6;
        clipX0_ = std::max(clipX0_, static_cast<int>(std::lround(x0)));
        clipY0_ = std::max(clipY0_, static_cast<int>(std::lround(y0)));
        clipX1_ = std::min(clipX1_, static_cast<int>(std::lround(x1)));
        clipY1_ = std::min(clipY1_, static_cast<int>(std::lround(y1)));
    } else if (exact) {
        clipX1_ = clipX0_, clipY1_ = clipY0_;  // nothing visible
    }
    cairo_rectangle_list_destroy(clip);
    if (!exact) return;
    pixels_ = cairo_image_surface_get_data(target);
    stride_ = cairo_image_surface_get_stride(target);
    usable_ = pixels_ != nullptr;
}

bool PolylinePainter::drawable(const std::vector<Point>& points) {
    return std::is_sorted(points.begin(), points.end(), [](Point a, Point b) { return a.x < b.x; }) ||
           std::is_sorted(points.begin(), points.end(), [](Point a, Point b) { return a.x > b.x; });
}

void PolylinePainter::stroke(const std::vector<Point>& points, double width, const Color& color) {
    if (!usable_ || points.size() < 2 || !(width > 0) || clipX0_ >= clipX1_ || clipY0_ >= clipY1_) return;
    device_.clear();
    for (const Point& p : points) device_.push_back({bounded(p.x * sx_ + tx_), bounded(p.y * sy_ + ty_)});
    if (device_.front().x > device_.back().x) std::reverse(device_.begin(), device_.end());
    const std::vector<Point>& d = device_;
    const size_t segments = d.size() - 1;
    thread_local std::vector<Piece> pieces;
    pieces.clear();
    for (size_t s = 0; s < segments; ++s) {
        const Point v{d[s + 1].x - d[s].x, d[s + 1].y - d[s].y};
        const double length2 = v.x * v.x + v.y * v.y;
        pieces.push_back({d[s], v, length2 > 0 ? 1 / length2 : 0});
    }

    // Coverage of a pixel whose centre lies `distance` from the line: the share of the pixel's
    // width inside a line at least a pixel wide; thinner lines fade by their width.
    const double half = width * sx_ / 2, reach = std::max(half, 0.5) + 0.5, thin = std::min(1.0, 2 * half);
    const double reach2 = reach * reach;
    auto coverage = [&](double distance) {
        return half >= 0.5 ? std::clamp(half + 0.5 - distance, 0.0, 1.0) : thin * std::clamp(1 - distance, 0.0, 1.0);
    };

    auto channel = [](double v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    const double alpha = std::clamp(color.a, 0.0, 1.0);
    const uint32_t sa = channel(alpha), sr = channel(color.r * alpha), sg = channel(color.g * alpha),
                   sb = channel(color.b * alpha);
    if (sa == 0) return;
    const uint32_t solid = sa << 24 | sr << 16 | sg << 8 | sb;

    const double left = d.front().x, right = d.back().x;
    const bool vertical = left == right;
    const int x0 = std::max(clipX0_, static_cast<int>(std::floor(left - reach)));
    const int x1 = std::min(clipX1_, static_cast<int>(std::ceil(right + reach)));
    int dirtyX0 = std::numeric_limits<int>::max(), dirtyY0 = dirtyX0, dirtyX1 = std::numeric_limits<int>::min(),
        dirtyY1 = dirtyX1;
    cairo_surface_t* target = cairo_get_group_target(cr_);
    cairo_surface_flush(target);

    // x / 255, rounded, for x up to 255 * 255.
    auto div255 = [](uint32_t x) { return (x + 128 + ((x + 128) >> 8)) >> 8; };
    auto put = [&](uint32_t* pixel, uint32_t cov) {
        if (cov == 255 && sa == 255) {
            *pixel = solid;
            return;
        }
        // OVER with premultiplied source and destination, in 8-bit channels.
        const uint32_t dst = *pixel, keep = 255 - div255(sa * cov);
        auto mix = [&](uint32_t s, uint32_t v) { return div255(s * cov) + div255(v * keep); };
        *pixel = mix(sa, dst >> 24) << 24 | mix(sr, (dst >> 16) & 0xff) << 16 | mix(sg, (dst >> 8) & 0xff) << 8 |
                 mix(sb, dst & 0xff);
    };

    size_t lo = 0, hi = 0;  // the segments that reach the column: [lo, hi)
    for (int px = x0; px < x1; ++px) {
        const double cx = px + 0.5;
        while (lo < segments && std::max(d[lo].x, d[lo + 1].x) < cx - reach) ++lo;
        hi = std::max(hi, lo);
        while (hi < segments && std::min(d[hi].x, d[hi + 1].x) <= cx + reach) ++hi;
        if (lo >= hi) continue;
        // The ends are cut square at the first and last point's x.
        const double cut = vertical ? 1 : std::clamp(cx - left + 0.5, 0.0, 1.0) * std::clamp(right - cx + 0.5, 0.0, 1.0);
        if (cut <= 0) continue;
        const Piece& only = pieces[lo];
        if (hi == lo + 1 && only.a.x <= cx - reach && cx + reach <= only.a.x + only.d.x) {
            // One segment, far from its ends: the distance to it is the vertical distance to the
            // line through it, shortened by the line's slope.
            const double yc = only.a.y + only.d.y * (cx - only.a.x) / only.d.x;
            const double slope = std::sqrt(only.d.x * only.d.x * only.inverseLength2), across = reach / slope;
            const int y0 = std::max(clipY0_, static_cast<int>(std::floor(yc - across)));
            const int y1 = std::min(clipY1_, static_cast<int>(std::ceil(yc + across)));
            for (int py = y0; py < y1; ++py) {
                const uint32_t cov = channel(coverage(std::fabs(py + 0.5 - yc) * slope) * cut);
                if (cov) put(reinterpret_cast<uint32_t*>(pixels_ + static_cast<ptrdiff_t>(py) * stride_) + px, cov);
            }
            if (y0 < y1) {
                dirtyX0 = std::min(dirtyX0, px), dirtyX1 = std::max(dirtyX1, px + 1);
                dirtyY0 = std::min(dirtyY0, y0), dirtyY1 = std::max(dirtyY1, y1);
            }
            continue;
        }
        double top = std::numeric_limits<double>::max(), bottom = std::numeric_limits<double>::lowest();
        for (size_t s = lo; s < hi; ++s) {
            const Point a = d[s], b = d[s + 1];
            if (b.x == a.x) {
                top = std::min({top, a.y, b.y}), bottom = std::max({bottom, a.y, b.y});
                continue;
            }
            auto yAt = [&](double x) { return a.y + (b.y - a.y) * (std::clamp(x, a.x, b.x) - a.x) / (b.x - a.x); };
            const double ya = yAt(cx - reach), yb = yAt(cx + reach);
            top = std::min({top, ya, yb}), bottom = std::max({bottom, ya, yb});
        }
        const int y0 = std::max(clipY0_, static_cast<int>(std::floor(top - reach)));
        const int y1 = std::min(clipY1_, static_cast<int>(std::ceil(bottom + reach)));
        for (int py = y0; py < y1; ++py) {
            const double cy = py + 0.5;
            double nearest2 = std::numeric_limits<double>::max();
            for (size_t s = lo; s < hi; ++s) nearest2 = std::min(nearest2, pieces[s].distance2(cx, cy));
            if (nearest2 >= reach2) continue;
            const uint32_t cov = channel(coverage(std::sqrt(nearest2)) * cut);
            if (cov) put(reinterpret_cast<uint32_t*>(pixels_ + static_cast<ptrdiff_t>(py) * stride_) + px, cov);
        }
        if (y0 < y1) {
            dirtyX0 = std::min(dirtyX0, px), dirtyX1 = std::max(dirtyX1, px + 1);
            dirtyY0 = std::min(dirtyY0, y0), dirtyY1 = std::max(dirtyY1, y1);
        }
    }
    if (dirtyX0 < dirtyX1) cairo_surface_mark_dirty_rectangle(target, dirtyX0, dirtyY0, dirtyX1 - dirtyX0, dirtyY1 - dirtyY0);
}

}  // namespace zt
