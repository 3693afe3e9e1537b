#pragma once
// A view's own drawing kept as device pixels, so that a view whose content has not changed is put
// back on the screen by copying its pixels instead of drawing it again.
//
// The pixels are made for one placement: the device scale and the fraction of a pixel the view
// stands off the pixel grid (a move by whole pixels keeps them). Putting them back touches only
// the pixels that hold ink (kept as runs per row when they are made), so a sparse drawing such as
// a grid costs little however large the view. Main thread only.
#include "graphics/Geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace zt {

class GraphicsContext;

class DrawingCache {
public:
    DrawingCache() = default;
    ~DrawingCache();
    DrawingCache(const DrawingCache&) = delete;
    DrawingCache& operator=(const DrawingCache&) = delete;

    // Where a drawing of `region` (user space of `ctx`) lands on the device: the transform's scale,
    // its offset's fraction of a pixel and the region. None when the transform
    // does more than scale and move, or the target is not a plain image surface.
    struct Placement {
        double scaleX = 1, scaleY = 1;
        double fractionX = 0, fractionY = 0;
        Rect region;
        friend bool operator==(const Placement&, const Placement&) = default;
    };
    static std::optional<Placement> placementOf(GraphicsContext& ctx, const Rect& region);

    // Whether the pixels hold the drawing of content `version` for `placement`.
    bool holds(const Placement& placement, uint64_t version) const {
        return surface_ && placement == placement_ && version == version_;
    }
    // Draws `paint` (in the region's user space) into fresh pixels for `placement`.
    void record(const Placement& placement, uint64_t version, const std::function<void(GraphicsContext&)>& paint);
    // Puts the pixels back on `ctx` (whose transform gave the placement), within its clip.
    void composite(GraphicsContext& ctx) const;
    void clear();
    // Bytes held by the pixels (0 when none).
    size_t bytes() const;
    // How many times pixels were made.
    int recordCount() const { return records_; }

private:
    struct Run {
        int y, x0, x1;
        bool opaque;   // every pixel fully covered
        bool uniform;  // every pixel the same: `color`, read from no pixels
        uint32_t color;
    };
    void findRuns();

    cairo_surface_t* surface_ = nullptr;
    Placement placement_;
    uint64_t version_ = 0;
    int originX_ = 0, originY_ = 0;  // the surface's top-left pixel, relative to the whole-pixel offset
    std::vector<Run> runs_;
    int records_ = 0;
};

}  // namespace zt
