/*
 * Draws thin separators along one edge of a view in B4Color: the two hairline views fill a
 * 0.5-point band just inside the edge, and the dashed view strokes through the shared helper,
 * centred on the bottom edge.
 */
#include "LineViews.h"

#include "ColorCustom.h"

#include "graphics/GraphicsContext.h"

namespace zt {

void strokeDashSeparator(GraphicsContext& ctx, double left, double right, double bottom) {
    // Saved and restored around the stroke so the dash pattern and line width do not stay on the
    // context for later drawing.
    ctx.save();
    ctx.setStrokeColor(B4Color());
    ctx.setLineWidth(1);
    ctx.setLineDash({2, 2}, 0);
    ctx.strokeLine({left, bottom}, {right, bottom});
    ctx.restore();
}

void LineView::draw(GraphicsContext& ctx, const Rect& rect) {
    View::draw(ctx, rect);
    const auto& b = bounds();
    ctx.setFillColor(B4Color());
    ctx.fillRect({{b.origin.x, b.origin.y + b.size.height - 0.5}, {b.size.width, 0.5}});
}

void VerticalLineView::draw(GraphicsContext& ctx, const Rect& rect) {
    View::draw(ctx, rect);
    const auto& b = bounds();
    ctx.setFillColor(B4Color());
    ctx.fillRect({{b.origin.x + b.size.width - 0.5, b.origin.y}, {0.5, b.size.height}});
}

void DashLineView::draw(GraphicsContext& ctx, const Rect& rect) {
    View::draw(ctx, rect);
    const auto& b = bounds();
    strokeDashSeparator(ctx, b.origin.x, b.origin.x + b.size.width, b.origin.y + b.size.height);
}

}  // namespace zt
