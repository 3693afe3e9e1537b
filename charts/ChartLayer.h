#pragma once
// One layer of a chart's drawing, over the whole chart: a view that keeps its pixels (see
// View::setCachesDrawing) and paints through `paint` in the chart's coordinates. The chart calls
// setNeedsDisplay() on it when that layer's data changes, so a pass that changes only other
// layers, labels or the crosshair does not draw it again. It takes no touches.
#include "views/View.h"

#include <functional>
#include <utility>

namespace zt {

class ChartLayer : public View {
public:
    explicit ChartLayer(std::function<void(GraphicsContext&)> paint) : paint_(std::move(paint)) {
        setUserInteractionEnabled(false);
        setCachesDrawing(true);
    }
    void draw(GraphicsContext& ctx, const Rect&) override { paint_(ctx); }
    // Lies over all of `chart`, with the chart's coordinates.
    void cover(const View& chart) {
        if (frame() != chart.bounds()) setFrame(chart.bounds());
        if (bounds() != chart.bounds()) setBounds(chart.bounds());
    }

private:
    std::function<void(GraphicsContext&)> paint_;
};

}  // namespace zt
