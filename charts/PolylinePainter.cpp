#include "charts/PolylinePainter.h"

#include "charts/PixelLanes.h"

#include <cairo.h>
#include <pixman.h>

#include <algorithm>
#include <array>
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
    double top, bottom;  // the segment's y extent
};

uint32_t channel(double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 1.0) * 255 + 0.5); }

}  // namespace

// A colour premultiplied by its alpha, 8 bits a channel, as Cairo's ARGB32 keeps pixels.
struct PolylinePainter::Source {
    uint32_t a, r, g, b, solid;
    explicit Source(const Color& color) {
        const double alpha = std::clamp(color.a, 0.0, 1.0);
        a = channel(alpha), r = channel(color.r * alpha), g = channel(color.g * alpha), b = channel(color.b * alpha);
        solid = a << 24 | r << 16 | g << 8 | b;
    }
};

// OVER with premultiplied source and destination: each channel is div255(source * coverage) +
// div255(destination * keep).
inline void PolylinePainter::blend(uint32_t* pixel, const Source& s, uint32_t coverage) {
    lanes::blendPixel(pixel, s.solid, s.a, coverage);
}

void PolylinePainter::markDirty(int x0, int y0, int x1, int y1) const {
    if (x0 < x1 && y0 < y1) cairo_surface_mark_dirty_rectangle(cairo_get_group_target(cr_), x0, y0, x1 - x0, y1 - y0);
}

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
    // Points that coincide make no segment.
    device_.erase(std::unique(device_.begin(), device_.end(), [](Point a, Point b) { return a.x == b.x && a.y == b.y; }),
                  device_.end());
    if (device_.size() < 2) return;
    const std::vector<Point>& d = device_;
    const size_t segments = d.size() - 1;
    thread_local std::vector<Piece> pieces;
    pieces.clear();
    for (size_t s = 0; s < segments; ++s) {
        const Point v{d[s + 1].x - d[s].x, d[s + 1].y - d[s].y};
        const double length2 = v.x * v.x + v.y * v.y;
        pieces.push_back({d[s], v, length2 > 0 ? 1 / length2 : 0, std::min(d[s].y, d[s + 1].y), std::max(d[s].y, d[s + 1].y)});
    }

    // Coverage of a pixel whose centre lies `distance` from the line: fade * clamp(edge - distance,
    // 0, 1), the share of the pixel's width inside a line at least a pixel wide; thinner lines fade
    // by their width.
    const double half = width * sx_ / 2, reach = std::max(half, 0.5) + 0.5;
    const float fade = static_cast<float>(std::min(1.0, 2 * half)), edge = static_cast<float>(half >= 0.5 ? half + 0.5 : 1.0);
    const float reach2 = static_cast<float>(reach * reach);

    const Source source(color);
    if (source.a == 0) return;

    const double left = d.front().x, right = d.back().x;
    const int x0 = std::max(clipX0_, static_cast<int>(std::floor(left - reach)));
    const int x1 = std::min(clipX1_, static_cast<int>(std::ceil(right + reach)));
    if (x0 >= x1) return;
    int dirtyY0 = std::numeric_limits<int>::max(), dirtyY1 = std::numeric_limits<int>::min();
    cairo_surface_flush(cairo_get_group_target(cr_));

    // Four columns at a time, row by row: each row's four pixels are one blend.
    using lanes::F4;
    struct Near {
        F4 ex;  // the columns' centres from the segment's start
        float dx, dy, inverseLength2, ay;
        double from, to;  // the rows it can reach
    };
    thread_local std::vector<Near> near;
    const F4 step = F4::of(0, 1, 2, 3);
    size_t lo = 0, hi = 0;  // the segments that reach the block's columns: [lo, hi)
    for (int bx = x0; bx < x1; bx += 4) {
        const int n = std::min(4, x1 - bx);
        const double first = bx + 0.5, last = bx + n - 0.5;
        while (lo < segments && std::max(d[lo].x, d[lo + 1].x) < first - reach) ++lo;
        hi = std::max(hi, lo);
        while (hi < segments && std::min(d[hi].x, d[hi + 1].x) <= last + reach) ++hi;
        if (lo >= hi) continue;
        const F4 on = F4::of(1, n > 1, n > 2, n > 3);  // columns past the last get nothing
        const Piece& only = pieces[lo];
        int y0, y1;
        if (hi == lo + 1 && only.a.x <= first - reach && last + reach <= only.a.x + only.d.x) {
            // One segment, far from its ends: the distance to it is the vertical distance to the
            // line through it, shortened by the line's slope.
            const double rise = only.d.y / only.d.x, yc = only.a.y + rise * (first - only.a.x);
            const double slope = std::sqrt(only.d.x * only.d.x * only.inverseLength2), across = reach / slope;
            y0 = std::max(clipY0_, static_cast<int>(std::floor(std::min(yc, yc + rise * (n - 1)) - across)));
            y1 = std::min(clipY1_, static_cast<int>(std::ceil(std::max(yc, yc + rise * (n - 1)) + across)));
            const F4 offset = F4::all(static_cast<float>(y0 + 0.5 - yc)) - step * F4::all(static_cast<float>(rise));
            const F4 k = F4::all(static_cast<float>(slope)), e = F4::all(edge), f = F4::all(fade) * on;
            for (int py = y0; py < y1; ++py) {
                const F4 distance = abs(offset + F4::all(static_cast<float>(py - y0))) * k;
                lanes::blend4(row(py) + bx, n, f * (e - distance), source.solid, source.a);
            }
        } else {
            double top = std::numeric_limits<double>::max(), bottom = std::numeric_limits<double>::lowest();
            near.clear();
            for (size_t s = lo; s < hi; ++s) {
                const Point a = d[s], b = d[s + 1];
                if (b.x == a.x) {
                    top = std::min({top, a.y, b.y}), bottom = std::max({bottom, a.y, b.y});
                } else {
                    auto yAt = [&](double x) { return a.y + (b.y - a.y) * (std::clamp(x, a.x, b.x) - a.x) / (b.x - a.x); };
                    const double ya = yAt(first - reach), yb = yAt(last + reach);
                    top = std::min({top, ya, yb}), bottom = std::max({bottom, ya, yb});
                }
                const Piece& p = pieces[s];
                near.push_back({F4::all(static_cast<float>(first - a.x)) + step, static_cast<float>(p.d.x),
                                static_cast<float>(p.d.y), static_cast<float>(p.inverseLength2), static_cast<float>(a.y),
                                p.top - reach, p.bottom + reach});
            }
            y0 = std::max(clipY0_, static_cast<int>(std::floor(top - reach)));
            y1 = std::min(clipY1_, static_cast<int>(std::ceil(bottom + reach)));
            // Near an end, the pixels beyond the line across the segment there are cut away.
            const bool nearEnd = lo == 0 || hi == segments;
            const Piece& firstPiece = pieces.front();
            const Piece& lastPiece = pieces.back();
            const F4 zero = F4::all(0), one = F4::all(1), e = F4::all(edge), f = F4::all(fade) * on;
            for (int py = y0; py < y1; ++py) {
                const double cy = py + 0.5;
                F4 nearest = F4::all(reach2);
                // A segment a reach or more above or below the pixel is no nearer than the reach.
                for (const Near& s : near) {
                    if (!(cy > s.from && cy < s.to)) continue;
                    const F4 ey = F4::all(static_cast<float>(cy) - s.ay), dx = F4::all(s.dx), dy = F4::all(s.dy);
                    const F4 t = min(one, max(zero, (s.ex * dx + ey * dy) * F4::all(s.inverseLength2)));
                    const F4 fx = s.ex - t * dx, fy = ey - t * dy;
                    nearest = min(nearest, fx * fx + fy * fy);
                }
                F4 cover = f * (e - sqrt(nearest));
                if (nearEnd) {
                    auto along = [&](const Piece& p, double ax, double ay) {
                        const double unit = std::sqrt(p.inverseLength2);
                        return F4::all(static_cast<float>(((first - ax) * p.d.x + (cy - ay) * p.d.y) * unit)) +
                               step * F4::all(static_cast<float>(p.d.x * unit));
                    };
                    const F4 fromStart = along(firstPiece, firstPiece.a.x, firstPiece.a.y);
                    const F4 fromEnd = along(lastPiece, lastPiece.a.x + lastPiece.d.x, lastPiece.a.y + lastPiece.d.y);
                    cover = min(one, max(zero, cover)) * min(one, max(zero, fromStart + F4::all(0.5f))) *
                            min(one, max(zero, F4::all(0.5f) - fromEnd));
                }
                lanes::blend4(row(py) + bx, n, cover, source.solid, source.a);
            }
        }
        if (y0 < y1) dirtyY0 = std::min(dirtyY0, y0), dirtyY1 = std::max(dirtyY1, y1);
    }
    markDirty(x0, dirtyY0, x1, dirtyY1);
}

namespace {

// A coordinate in 24.8 fixed point, rounded half to even as Cairo converts doubles.
int toFixed(double v) { return static_cast<int>(std::nearbyint(v * 256)); }

// A channel of a Cairo colour as its solid-colour compositing sees it: 16 bits (truncated), then the top 8.
uint32_t cairoChannel(double v) {
    return static_cast<uint32_t>(static_cast<uint16_t>(std::clamp(v, 0.0, 1.0) * (65536.0 - 1e-5)) >> 8);
}

// x * a / 255, rounded as Cairo's span compositing rounds it (a half of 0x7f, not 0x80).
inline uint32_t times(uint32_t x, uint32_t a) {
    const uint32_t t = x * a + 0x7f;
    return (t + (t >> 8)) >> 8;
}

}  // namespace

bool PolylinePainter::strokeBox(Point from, Point to, double width, FixedBox& box) const {
    const double limit = 1.0e6;
    for (double v : {from.x, from.y, to.x, to.y})
        if (!(std::fabs(v) < limit)) return false;
    if (from.x == to.x) {
        const int x = toFixed(from.x * sx_ + tx_), half = toFixed(sx_ * width / 2);
        const int a = toFixed(from.y * sy_ + ty_), b = toFixed(to.y * sy_ + ty_);
        box = {x - half, std::min(a, b), x + half, std::max(a, b)};
    } else if (from.y == to.y) {
        const int y = toFixed(from.y * sy_ + ty_), half = toFixed(sy_ * width / 2);
        const int a = toFixed(from.x * sx_ + tx_), b = toFixed(to.x * sx_ + tx_);
        box = {std::min(a, b), y - half, std::max(a, b), y + half};
    } else {
        return false;
    }
    return true;
}

bool PolylinePainter::fillBoxes(std::vector<FixedBox>& boxes, const Color& color) {
    if (!usable_ || color.a < 1) return false;
    // Cairo strokes segments as boxes only with these settings.
    if (cairo_get_line_cap(cr_) != CAIRO_LINE_CAP_BUTT || cairo_get_line_join(cr_) != CAIRO_LINE_JOIN_MITER ||
        cairo_get_miter_limit(cr_) < M_SQRT2 || cairo_get_antialias(cr_) != CAIRO_ANTIALIAS_DEFAULT)
        return false;
    auto firstPixel = [](int v) { return v >> 8; };
    auto lastPixel = [](int v) { return (v - 1) >> 8; };
    std::erase_if(boxes, [](const FixedBox& b) { return b.x0 >= b.x1 || b.y0 >= b.y1; });
    std::sort(boxes.begin(), boxes.end(), [](const FixedBox& a, const FixedBox& b) { return a.x0 < b.x0; });
    for (size_t i = 0; i < boxes.size(); ++i) {
        for (size_t j = i + 1; j < boxes.size() && firstPixel(boxes[j].x0) <= lastPixel(boxes[i].x1); ++j) {
            if (firstPixel(boxes[j].y0) <= lastPixel(boxes[i].y1) && firstPixel(boxes[i].y0) <= lastPixel(boxes[j].y1))
                return false;
        }
    }
    const uint32_t r = cairoChannel(color.r), g = cairoChannel(color.g), b = cairoChannel(color.b);
    const uint32_t solid = 0xff000000u | r << 16 | g << 8 | b;
    cairo_surface_flush(cairo_get_group_target(cr_));
    // Each box's pixels: the columns covered whole lie between at most one partly covered column
    // on each side.
    struct Span {
        int px0, px1, py0, py1, leftCover, rightCover, inner0, inner1, y0, y1;
    };
    thread_local std::vector<Span> spans;
    spans.clear();
    int dirtyX0 = clipX1_, dirtyY0 = clipY1_, dirtyX1 = clipX0_, dirtyY1 = clipY0_;
    for (const FixedBox& box : boxes) {
        const int px0 = std::max(clipX0_, firstPixel(box.x0)), px1 = std::min(clipX1_ - 1, lastPixel(box.x1));
        const int py0 = std::max(clipY0_, firstPixel(box.y0)), py1 = std::min(clipY1_ - 1, lastPixel(box.y1));
        if (px0 > px1 || py0 > py1) continue;
        auto across = [&](int px) { return std::min(box.x1, (px + 1) * 256) - std::max(box.x0, px * 256); };
        const int leftCover = across(px0), rightCover = across(px1);
        const int inner0 = leftCover == 256 ? px0 : px0 + 1, inner1 = rightCover == 256 || px1 == px0 ? px1 : px1 - 1;
        spans.push_back({px0, px1, py0, py1, leftCover, rightCover, inner0, inner1, box.y0, box.y1});
        dirtyX0 = std::min(dirtyX0, px0), dirtyX1 = std::max(dirtyX1, px1 + 1);
        dirtyY0 = std::min(dirtyY0, py0), dirtyY1 = std::max(dirtyY1, py1 + 1);
    }

    // The blends of partly covered pixels made so far: down the edges of the boxes the cover and
    // the pixel under it mostly repeat.
    struct Mixed {
        uint32_t a = 0, d = 0, out = 0;  // a of 0 marks an empty entry
    };
    constexpr int kMixedBits = 6;
    std::array<Mixed, 1 << kMixedBits> mixed{};
    // A few rows at a time across all boxes, left to right: a box walked top to bottom would touch
    // a cache line and a memory page per row.
    constexpr int kStrip = 16;
    for (int top = dirtyY0; top < dirtyY1; top += kStrip) {
        const int bottom = std::min(dirtyY1, top + kStrip) - 1;
        for (const Span& span : spans) {
            if (span.py1 < top || span.py0 > bottom) continue;
            Mixed left, right;  // the last blend down each edge
            for (int py = std::max(top, span.py0), last = std::min(bottom, span.py1); py <= last; ++py) {
                const int cy = std::min(span.y1, (py + 1) * 256) - std::max(span.y0, py * 256);
                uint32_t* line = row(py);
                auto put = [&](int px, int cx, Mixed& previous) {
                    const int c = (cx * cy) >> 8;
                    const uint32_t a = static_cast<uint32_t>(c - (c >> 8));
                    if (a == 0) return;
                    if (a == 255) {
                        line[px] = solid;
                        return;
                    }
                    const uint32_t d = line[px];
                    if (previous.a == a && previous.d == d) {
                        line[px] = previous.out;
                        return;
                    }
                    Mixed& m = mixed[((d * 2654435761u) ^ (a * 40503u)) >> (32 - kMixedBits)];
                    if (m.a != a || m.d != d) {
                        const uint32_t keep = 255 - a;
                        auto mix = [&](uint32_t source, int shift) {
                            return std::min(255u, times(source, a) + times((d >> shift) & 0xff, keep)) << shift;
                        };
                        m = {a, d, mix(255, 24) | mix(r, 16) | mix(g, 8) | mix(b, 0)};
                    }
                    previous = m;
                    line[px] = m.out;
                };
                if (span.px0 == span.px1) {
                    put(span.px0, span.leftCover, left);
                    continue;
                }
                if (span.inner0 != span.px0) put(span.px0, span.leftCover, left);
                if (cy == 256) {
                    if (span.inner0 <= span.inner1) std::fill(line + span.inner0, line + span.inner1 + 1, solid);
                } else {
                    Mixed inner;
                    for (int px = span.inner0; px <= span.inner1; ++px) put(px, 256, inner);
                }
                if (span.inner1 != span.px1) put(span.px1, span.rightCover, right);
            }
        }
    }
    markDirty(dirtyX0, dirtyY0, dirtyX1, dirtyY1);
    return true;
}

bool PolylinePainter::fillToBaseline(const std::vector<Point>& points, double baseline, const Color& color) {
    device_.clear();
    for (const Point& p : points)
        if (std::isfinite(p.x) && std::isfinite(p.y)) device_.push_back({bounded(p.x * sx_ + tx_), bounded(p.y * sy_ + ty_)});
    if (!drawable(device_)) return false;
    if (!usable_ || device_.size() < 2 || !std::isfinite(baseline) || clipX0_ >= clipX1_ || clipY0_ >= clipY1_) return true;
    if (device_.front().x > device_.back().x) std::reverse(device_.begin(), device_.end());
    const std::vector<Point>& d = device_;
    const double base = bounded(baseline * sy_ + ty_), left = d.front().x, right = d.back().x;
    const Source source(color);
    if (source.a == 0 || !(right > left)) return true;
    cairo_surface_flush(cairo_get_group_target(cr_));

    // Column by column: the edge pixels from four samples across the column, each covering the
    // part of the pixel between the line and the baseline; the rows every sample covers whole
    // are kept for the row pass below.
    constexpr int kSamples = 4;
    const int x0 = std::max(clipX0_, static_cast<int>(std::floor(left))), x1 = std::min(clipX1_, static_cast<int>(std::ceil(right)));
    if (x0 >= x1) return true;
    interiorTop_.assign(static_cast<size_t>(x1 - x0), 0);
    interiorBottom_.assign(static_cast<size_t>(x1 - x0), 0);
    int dirtyY0 = clipY1_, dirtyY1 = clipY0_;
    size_t s = 0;
    for (int px = x0; px < x1; ++px) {
        double from[kSamples], to[kSamples];  // each sample's covered span, from <= to
        double lowestFrom = 1e300, highestFrom = -1e300, lowestTo = 1e300, highestTo = -1e300;
        for (int k = 0; k < kSamples; ++k) {
            const double x = px + (k + 0.5) / kSamples;
            if (x < left || x > right) {
                from[k] = to[k] = base;
            } else {
                while (s + 2 < d.size() && d[s + 1].x < x) ++s;
                const Point a = d[s], b = d[s + 1];
                const double y = b.x > a.x ? a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x) : b.y;
                from[k] = std::min(y, base), to[k] = std::max(y, base);
            }
            lowestFrom = std::min(lowestFrom, from[k]), highestFrom = std::max(highestFrom, from[k]);
            lowestTo = std::min(lowestTo, to[k]), highestTo = std::max(highestTo, to[k]);
        }
        const int top = std::max(clipY0_, static_cast<int>(std::floor(lowestFrom)));
        const int bottom = std::min(clipY1_, static_cast<int>(std::ceil(highestTo)));
        const int innerTop = std::max(top, static_cast<int>(std::ceil(highestFrom)));
        const int innerBottom = std::min(bottom, static_cast<int>(std::floor(lowestTo)));
        const size_t column = static_cast<size_t>(px - x0);
        if (innerTop < innerBottom) {
            interiorTop_[column] = innerTop, interiorBottom_[column] = innerBottom;
        }
        for (int py = top; py < bottom; ++py) {
            if (py >= innerTop && py < innerBottom) {
                py = innerBottom - 1;
                continue;
            }
            double covered = 0;
            for (int k = 0; k < kSamples; ++k) covered += std::max(0.0, std::min<double>(py + 1, to[k]) - std::max<double>(py, from[k]));
            const uint32_t cov = channel(covered / kSamples);
            if (cov) blend(row(py) + px, source, cov);
        }
        if (top < bottom) dirtyY0 = std::min(dirtyY0, top), dirtyY1 = std::max(dirtyY1, bottom);
    }
    // The whole pixels: the rows every column of a block covers through pixman's vector code,
    // the rest row by row within the block.
    pixman_image_t* target = pixman_image_create_bits(PIXMAN_a8r8g8b8, cairo_image_surface_get_width(cairo_get_group_target(cr_)),
                                                      cairo_image_surface_get_height(cairo_get_group_target(cr_)),
                                                      reinterpret_cast<uint32_t*>(pixels_), stride_);
    const pixman_color_t wide{static_cast<uint16_t>(source.r * 257), static_cast<uint16_t>(source.g * 257),
                              static_cast<uint16_t>(source.b * 257), static_cast<uint16_t>(source.a * 257)};
    pixman_image_t* solid = pixman_image_create_solid_fill(&wide);
    constexpr int kBlock = 16;
    for (int bx = x0; bx < x1; bx += kBlock) {
        const int bend = std::min(x1, bx + kBlock);
        int top = clipY0_, bottom = clipY1_;
        for (int px = bx; px < bend; ++px) {
            const size_t column = static_cast<size_t>(px - x0);
            top = std::max(top, interiorTop_[column]), bottom = std::min(bottom, interiorBottom_[column]);
        }
        if (top < bottom) {
            if (target && solid) pixman_image_composite32(PIXMAN_OP_OVER, solid, nullptr, target, 0, 0, 0, 0, bx, top, bend - bx, bottom - top);
            else top = bottom = clipY0_;  // no pixman image: all row by row below
        }
        // The rest row by row across the block: a row of it is one cache line.
        int first = clipY1_, last = clipY0_;
        for (int px = bx; px < bend; ++px) {
            const size_t column = static_cast<size_t>(px - x0);
            if (interiorTop_[column] >= interiorBottom_[column]) continue;
            first = std::min(first, interiorTop_[column]), last = std::max(last, interiorBottom_[column]);
        }
        for (int py = first; py < last; ++py) {
            if (py >= top && py < bottom) {
                py = bottom - 1;
                continue;
            }
            uint32_t* line = row(py);
            for (int px = bx; px < bend; ++px) {
                const size_t column = static_cast<size_t>(px - x0);
                if (py >= interiorTop_[column] && py < interiorBottom_[column]) blend(line + px, source, 255);
            }
        }
    }
    if (solid) pixman_image_unref(solid);
    if (target) pixman_image_unref(target);
    markDirty(x0, dirtyY0, x1, dirtyY1);
    return true;
}

}  // namespace zt
