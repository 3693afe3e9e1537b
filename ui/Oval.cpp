/*
 * Fills the fixed-size ellipse, then centres the label inside the ellipse rather than the view.
 */
#include "Oval.h"

#include "ColorCustom.h"
#include "FontCustom.h"
#include "ScreenClass.h"

#include "graphics/GraphicsContext.h"
#include "graphics/TextLayout.h"

namespace zt {

Rect Oval::ovalRect() {
    // Base 115 x 61 becomes 148 x 79 on the large class (148.35 and 78.69 rounded).
    return {{0, 0}, {scaledSize(115), scaledSize(61)}};
}

void Oval::draw(GraphicsContext& ctx, const Rect& rect) {
    View::draw(ctx, rect);
    auto oval = ovalRect();
    ctx.setFillColor(C1Color());
    ctx.fillEllipse(oval);
    if (label_.empty()) return;
    TextLayout layout;
    layout.setText(label_);
    layout.setFont(S1Font());
    auto size = layout.size();
    Point origin{oval.origin.x + (oval.size.width - size.width) / 2, oval.origin.y + (oval.size.height - size.height) / 2};
    ctx.drawLayout(layout, origin, T6Color());
}

}  // namespace zt
