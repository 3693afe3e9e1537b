#pragma once
// Thin separators placed by layout code: a horizontal hairline, a vertical hairline and a dashed
// line, each along one edge of its view in the separator colour.

#include "views/View.h"

namespace zt {

// Strokes the dashed separator (1 point wide, 2 drawn and 2 left out, starting drawn) from `left`
// to `right` along the bottom edge `bottom`, so that its upper half lies inside the view.
void strokeDashSeparator(GraphicsContext& ctx, double left, double right, double bottom);

// A band 0.5 points high along the bottom edge.
class LineView : public View {
public:
    using View::View;
    void draw(GraphicsContext& ctx, const Rect& rect) override;
};

// A band 0.5 points wide along the right edge.
class VerticalLineView : public View {
public:
    using View::View;
    void draw(GraphicsContext& ctx, const Rect& rect) override;
};

// The dashed separator along the bottom edge.
class DashLineView : public View {
public:
    using View::View;
    void draw(GraphicsContext& ctx, const Rect& rect) override;
};

}  // namespace zt
