/*
 * Records a view's drawing into an ARGB32 image surface aligned to the device pixel grid, indexes
 * each row's inked pixels as runs, and composites those runs by writing straight into the target's
 * pixel memory with its own OVER. A caller checks holds with the placement from placementOf,
 * records when it fails, then composites. Both sides need a target that is an ARGB32 image and a
 * matrix that only scales and moves. When the clip is not one rectangle on whole pixels,
 * compositing falls back to a Cairo paint of the whole surface.
 */
#include "views/DrawingCache.h"

#include "graphics/GraphicsContext.h"

#include <cairo.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zt {

namespace {

// The transform from user space to the pixels of the group target, when it only scales and moves.
struct DeviceTransform {
    // Scale and translation in pixels of the target's data, the device offset already added.
    double sx, sy, tx, ty;
};

std::optional<DeviceTransform> deviceTransform(cairo_t* cr) {
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32 || !cairo_image_surface_get_data(target))
        return std::nullopt;
    double dsx = 1, dsy = 1, dox = 0, doy = 0;
    cairo_surface_get_device_scale(target, &dsx, &dsy);
    cairo_surface_get_device_offset(target, &dox, &doy);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // A device scale other than 1, any rotation or shear, or a flip leaves no plain pixel mapping,
    // so the caller draws normally.
    if (dsx != 1 || dsy != 1 || m.xy != 0 || m.yx != 0 || !(m.xx > 0) || !(m.yy > 0)) return std::nullopt;
    const double tx = m.x0 + dox, ty = m.y0 + doy;
    // The offset is floored to int later; non-finite or huge values would not fit.
    if (!std::isfinite(tx) || !std::isfinite(ty) || std::fabs(tx) > 1e7 || std::fabs(ty) > 1e7) return std::nullopt;
    return DeviceTransform{m.xx, m.yy, tx, ty};
}

// OVER of one premultiplied pixel, rounded as pixman rounds it: two channels at a time, each
// destination channel times (255 - source alpha) / 255, plus the source channel, saturated.
inline uint32_t over(uint32_t source, uint32_t destination) {
    // Example: a source alpha of 0x80 gives keep 127, so the destination keeps about half of
    // itself.
    const uint32_t keep = 255 - (source >> 24);
    auto times = [keep](uint32_t pair) {
        // Each 8-bit channel sits in its own 16-bit lane (bits 0 and 16), so both get round(c *
        // keep / 255) at once; c = 255, keep = 127: t = 32513, (32513 + 127) >> 8 = 127.
        uint32_t t = pair * keep + 0x800080;
        return ((t + ((t >> 8) & 0xff00ff)) >> 8) & 0xff00ff;
    };
    auto plus = [](uint32_t pair, uint32_t add) {
        uint32_t t = pair + add;
        // A lane whose sum passed 255 has bit 8 set; 0x100 - 1 = 0xff is ORed in, giving 255.
        // Without overflow bit 8 alone is set and masked away.
        t |= 0x1000100 - ((t >> 8) & 0xff00ff);
        return t & 0xff00ff;
    };
    const uint32_t rb = plus(times(destination & 0xff00ff), source & 0xff00ff);
    const uint32_t ag = plus(times((destination >> 8) & 0xff00ff), (source >> 8) & 0xff00ff);
    // rb holds bytes 0 and 2, ag bytes 1 and 3 shifted down, so shifting ag back interleaves them.
    return rb | ag << 8;
}

// `n` pixels of `in` (or `color` when `in` is null) OVER `out`.
void blendRow(uint32_t* out, const uint32_t* in, uint32_t color, int n) {
    int i = 0;
#if defined(__SSE2__)
    // Four pixels at a time, each channel in 16 bits: the same sums as over() below.
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(0x80), full = _mm_set1_epi16(0xff);
    auto keepOf = [&](__m128i pixels16) {
        // After unpacking, each pixel is four 16-bit words with alpha in the top one; the shuffles
        // copy that word across all four before subtracting from 255.
        return _mm_sub_epi16(full, _mm_shufflehi_epi16(_mm_shufflelo_epi16(pixels16, 0xff), 0xff));
    };
    auto times = [&](__m128i d16, __m128i keep) {
        // d * keep is at most 65025, so the sums fit unsigned 16-bit lanes and the rounding equals
        // over()'s.
        __m128i t = _mm_add_epi16(_mm_mullo_epi16(d16, keep), half);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    const __m128i solid = _mm_set1_epi32(static_cast<int>(color));
    // The colour is the same in every pixel, so the low half's keep serves both halves.
    const __m128i solidKeep = keepOf(_mm_unpacklo_epi8(solid, zero));
    // Four pixels like the last four (a fill over a plain view) take the last result; four clear
    // source pixels leave the destination as it is, four opaque ones replace it unread.
    const __m128i alphas = _mm_set1_epi32(static_cast<int>(0xff000000u));
    __m128i lastSource = _mm_setzero_si128(), lastIn = _mm_setzero_si128(), lastOut = _mm_setzero_si128();
    bool have = false;
    for (; i + 4 <= n; i += 4) {
        const __m128i s = in ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)) : solid;
        if (in) {
            // Four zero pixels are fully clear in premultiplied form; OVER leaves the destination
            // as is.
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xffff) continue;
            // With every alpha 0xff the keep is 0, so the result is the source and the destination
            // is not read.
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alphas), alphas)) == 0xffff) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), s);
                continue;
            }
        }
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + i));
        // lastIn and lastOut change only when a block is computed, so a long stretch over a plain
        // view is blended once.
        if (have && _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi32(d, lastIn), _mm_cmpeq_epi32(s, lastSource))) == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), lastOut);
            continue;
        }
        const __m128i keepLo = in ? keepOf(_mm_unpacklo_epi8(s, zero)) : solidKeep;
        const __m128i keepHi = in ? keepOf(_mm_unpackhi_epi8(s, zero)) : solidKeep;
        const __m128i lo = times(_mm_unpacklo_epi8(d, zero), keepLo), hi = times(_mm_unpackhi_epi8(d, zero), keepHi);
        lastSource = s, lastIn = d, have = true;
        // Saturating add of the source channels, as plus() does.
        lastOut = _mm_adds_epu8(_mm_packus_epi16(lo, hi), s);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), lastOut);
    }
#endif
    // The tail under four pixels, and every pixel without SSE2, goes through over().
    for (; i < n; ++i) out[i] = over(in ? in[i] : color, out[i]);
}

}  // namespace

DrawingCache::~DrawingCache() { clear(); }

// Placement and version stay, but holds is false while no surface exists.
void DrawingCache::clear() {
    if (surface_) cairo_surface_destroy(surface_);
    surface_ = nullptr;
    runs_.clear();
}

size_t DrawingCache::bytes() const {
    if (!surface_) return 0;
    return static_cast<size_t>(cairo_image_surface_get_stride(surface_)) * cairo_image_surface_get_height(surface_);
}

std::optional<DrawingCache::Placement> DrawingCache::placementOf(GraphicsContext& ctx, const Rect& region) {
    cairo_t* cr = ctx.cairo();
    // composite blends with OVER itself, so any other operator must draw normally.
    if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return std::nullopt;
    auto t = deviceTransform(cr);
    if (!t) return std::nullopt;
    Placement p;
    p.scaleX = t->sx, p.scaleY = t->sy;
    // Only the fraction is kept, so a move by whole pixels still matches: tx 10.25 and 13.25 both
    // give 0.25.
    p.fractionX = t->tx - std::floor(t->tx), p.fractionY = t->ty - std::floor(t->ty);
    p.region = region;
    return p;
}

void DrawingCache::record(const Placement& p, uint64_t version, const std::function<void(GraphicsContext&)>& paint) {
    const Rect& r = p.region;
    // Pixel bounds of the region after scale and fraction: x 0 to 10.3 at scale 2, fraction 0.25
    // gives x0 = 0, x1 = ceil(20.85) = 21.
    const int x0 = static_cast<int>(std::floor(r.minX() * p.scaleX + p.fractionX));
    const int y0 = static_cast<int>(std::floor(r.minY() * p.scaleY + p.fractionY));
    const int x1 = static_cast<int>(std::ceil(r.maxX() * p.scaleX + p.fractionX));
    const int y1 = static_cast<int>(std::ceil(r.maxY() * p.scaleY + p.fractionY));
    // An empty region still gets a 1 x 1 surface, keeping surface_ non-null.
    const int width = std::max(1, x1 - x0), height = std::max(1, y1 - y0);
    if (surface_ && cairo_image_surface_get_width(surface_) == width && cairo_image_surface_get_height(surface_) == height) {
        // A surface of the same size is reused by clearing its memory; Cairo wants a flush before
        // direct access and a dirty mark after.
        cairo_surface_flush(surface_);
        std::memset(cairo_image_surface_get_data(surface_), 0,
                    static_cast<size_t>(cairo_image_surface_get_stride(surface_)) * height);
        cairo_surface_mark_dirty(surface_);
    } else {
        clear();
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    }
    placement_ = p;
    version_ = version;
    ++records_;
    originX_ = x0, originY_ = y0;
    {
        cairo_t* cr = cairo_create(surface_);
        cairo_matrix_t m;
        // A point at the region's left edge lands at minX * sx + fx - x0, which lies in [0, 1) of
        // the surface.
        cairo_matrix_init(&m, p.scaleX, 0, 0, p.scaleY, p.fractionX - x0, p.fractionY - y0);
        cairo_set_matrix(cr, &m);
        GraphicsContext g(cr);
        cairo_destroy(cr);
        paint(g);
    }
    // Pending drawing must reach memory before findRuns reads the pixels.
    cairo_surface_flush(surface_);
    findRuns();
}

// The runs of pixels with ink. Short gaps are bridged (OVER of a clear pixel changes nothing, and
// one run costs less than two); long stretches of one colour are runs of their own, put back
// without reading their pixels.
void DrawingCache::findRuns() {
    // Up to 16 clear pixels inside a run are bridged; 8 or more equal pixels make a uniform run.
    constexpr int kBridge = 16, kUniform = 8;
    runs_.clear();
    const int width = cairo_image_surface_get_width(surface_), height = cairo_image_surface_get_height(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    // Splits [from, to) into uniform runs and mixed runs, in order from left to right.
    auto add = [&](int y, const uint32_t* row, int from, int to) {
        int x = from;
        while (x < to) {
            int same = x + 1;
            while (same < to && row[same] == row[x]) ++same;
            if (same - x >= kUniform) {
                runs_.push_back({y, x, same, (row[x] >> 24) == 0xff, true, row[x]});
                x = same;
                continue;
            }
            // Mixed pixels up to the next long stretch of one colour.
            int end = same;
            // Example: A A B then eight C: x = 0 gives a mixed run [0, 3), the loop breaks at the
            // C stretch, which then becomes the uniform run [3, 11).
            while (end < to) {
                int next = end + 1;
                while (next < to && row[next] == row[end]) ++next;
                if (next - end >= kUniform) break;
                end = next;
            }
            runs_.push_back({y, x, end, false, false, 0});
            x = end;
        }
    };
    for (int y = 0; y < height; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        int x = 0, start = -1, lastInk = -1;
        for (; x < width; ++x) {
            if (row[x] == 0) {
                // The run closes on the 17th clear pixel: lastInk 5 closes at x = 22 as [start,
                // 6).
                if (start >= 0 && x - lastInk > kBridge) {
                    add(y, row, start, lastInk + 1);
                    start = -1;
                }
                continue;
            }
            if (start < 0) start = x;
            lastInk = x;
        }
        // Trailing clear pixels never join a run, since it ends at lastInk + 1.
        if (start >= 0) add(y, row, start, lastInk + 1);
    }
}

void DrawingCache::composite(GraphicsContext& ctx) const {
    if (!surface_) return;
    cairo_t* cr = ctx.cairo();
    auto t = deviceTransform(cr);
    if (!t) return;
    cairo_surface_t* target = cairo_get_group_target(cr);
    // Whole-pixel part of the current translation plus the recorded origin; tx 10.25 with originX_
    // 0 gives baseX 10, the 0.25 being in the pixels already.
    const int baseX = static_cast<int>(std::floor(t->tx)) + originX_, baseY = static_cast<int>(std::floor(t->ty)) + originY_;

    // The clip in device pixels: one rectangle on whole pixels, or Cairo composites.
    int cx0 = 0, cy0 = 0, cx1 = cairo_image_surface_get_width(target), cy1 = cairo_image_surface_get_height(target);
    bool exact = false;
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    // A failed status means the clip is not a list of rectangles; like two or more rectangles, it
    // takes the Cairo path.
    if (clip->status == CAIRO_STATUS_SUCCESS && clip->num_rectangles <= 1) {
        exact = true;
        if (clip->num_rectangles == 0) {
            // No rectangle means an empty clip; the empty check below then returns with nothing
            // drawn.
            cx1 = cx0, cy1 = cy0;
        } else {
            const cairo_rectangle_t& r = clip->rectangles[0];
            const double d[4] = {r.x * t->sx + t->tx, r.y * t->sy + t->ty, (r.x + r.width) * t->sx + t->tx,
                                 (r.y + r.height) * t->sy + t->ty};
            // Each edge must fall on a whole device pixel; a partly covered edge pixel needs
            // Cairo's coverage.
            for (double v : d) exact = exact && std::fabs(v - std::round(v)) < 1e-6;
            cx0 = std::max(cx0, static_cast<int>(std::lround(d[0])));
            cy0 = std::max(cy0, static_cast<int>(std::lround(d[1])));
            cx1 = std::min(cx1, static_cast<int>(std::lround(d[2])));
            cy1 = std::min(cy1, static_cast<int>(std::lround(d[3])));
        }
    }
    cairo_rectangle_list_destroy(clip);
    if (!exact) {
        double dox = 0, doy = 0;
        cairo_surface_get_device_offset(target, &dox, &doy);
        cairo_save(cr);
        // With the identity matrix the surface is placed in the target's user units, hence the
        // device offset subtracted from the data coordinates.
        cairo_identity_matrix(cr);
        cairo_set_source_surface(cr, surface_, baseX - dox, baseY - doy);
        cairo_paint(cr);
        cairo_restore(cr);
        return;
    }
    if (cx0 >= cx1 || cy0 >= cy1) return;

    // The target's pending drawing must reach memory before it is read and written directly.
    cairo_surface_flush(target);
    unsigned char* pixels = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    const unsigned char* source = cairo_image_surface_get_data(surface_);
    const int sourceStride = cairo_image_surface_get_stride(surface_);
    // The bounds start inverted, so each drawn run widens them and no run leaves nothing to mark.
    int dirtyX0 = cx1, dirtyY0 = cy1, dirtyX1 = cx0, dirtyY1 = cy0;
    // Runs are short and scattered over the rows: their pixels are fetched a few runs ahead, so
    // the fetches overlap instead of each run waiting for its own.
    constexpr size_t kAhead = 16;
    for (size_t k = 0; k < runs_.size(); ++k) {
        const Run& run = runs_[k];
        if (k + kAhead < runs_.size()) {
            const Run& next = runs_[k + kAhead];
            const int ny = baseY + next.y, nx = baseX + next.x0;
            // Only positions within the target are fetched; source pixels only for mixed runs,
            // since uniform ones are not read.
            if (ny >= 0 && ny < cy1 && nx >= 0 && nx < cx1) {
                __builtin_prefetch(pixels + static_cast<ptrdiff_t>(ny) * stride + static_cast<ptrdiff_t>(nx) * 4, 1);
                if (!next.uniform)
                    __builtin_prefetch(source + static_cast<ptrdiff_t>(next.y) * sourceStride + static_cast<ptrdiff_t>(next.x0) * 4);
            }
        }
        const int y = baseY + run.y;
        if (y < cy0 || y >= cy1) continue;
        const int x0 = std::max(cx0, baseX + run.x0), x1 = std::min(cx1, baseX + run.x1);
        if (x0 >= x1) continue;
        auto* out = reinterpret_cast<uint32_t*>(pixels + static_cast<ptrdiff_t>(y) * stride) + x0;
        const auto* in = reinterpret_cast<const uint32_t*>(source + static_cast<ptrdiff_t>(run.y) * sourceStride) +
                         (x0 - baseX);
        const int n = x1 - x0;
        if (run.uniform && run.opaque) {
            // An opaque uniform run equals OVER with alpha 255, so a plain fill is enough.
            std::fill_n(out, n, run.color);
        } else {
            // A null source makes blendRow blend the run's single colour.
            blendRow(out, run.uniform ? nullptr : in, run.color, n);
        }
        dirtyX0 = std::min(dirtyX0, x0), dirtyX1 = std::max(dirtyX1, x1);
        dirtyY0 = std::min(dirtyY0, y), dirtyY1 = std::max(dirtyY1, y + 1);
    }
    if (dirtyX0 < dirtyX1) {
        double dox = 0, doy = 0;  // the rectangle is given in the surface's user space
        cairo_surface_get_device_offset(target, &dox, &doy);
        // Cairo takes this rectangle in the surface's user space, so the device offset comes off
        // the pixel bounds.
        cairo_surface_mark_dirty_rectangle(target, static_cast<int>(dirtyX0 - dox), static_cast<int>(dirtyY0 - doy),
                                           dirtyX1 - dirtyX0, dirtyY1 - dirtyY0);
    }
}

}  // namespace zt
