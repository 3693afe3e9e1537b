#pragma once
// A filled oval badge with a centred text, drawn from the view's top-left corner at a size fixed
// per screen class (115 x 61 points on the base class), whatever the view's own size.

#include "views/View.h"

#include <string>

namespace zt {

class Oval : public View {
public:
    using View::View;

    const std::string& label() const { return label_; }
    // Does not itself ask for a redraw.
    void setLabel(std::string label) { label_ = std::move(label); }

    // The ellipse's rectangle on the current screen class.
    static Rect ovalRect();

    void draw(GraphicsContext& ctx, const Rect& rect) override;

private:
    std::string label_;
};

}  // namespace zt
