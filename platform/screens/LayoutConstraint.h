#pragma once
// A layout constraint that screens keep to change later: one edge or one dimension of a view,
// held at a constant distance from the same edge of its superview (edges) or at a constant size
// (dimensions). Views are otherwise placed by frames; a constraint only moves or resizes its own
// view, at once when it is made and whenever its constant changes or apply() is called.
//
// Animating a constant: set it inside View::animate, which moves the frame there over time:
//   View::animate(duration, [&] { topMargin->setConstant(30); });

#include "views/View.h"

#include <memory>

namespace zt {

class LayoutConstraint {
public:
    enum class Attribute {
        Top,       // the view's top below its superview's top
        Bottom,    // the view's bottom above its superview's bottom
        Leading,   // the view's left edge right of its superview's left edge
        Trailing,  // the view's right edge left of its superview's right edge
        Width,
        Height,
    };
    // Which edge a dimension constraint keeps in place while it resizes the view.
    enum class Anchor { Start, End };

    static std::shared_ptr<LayoutConstraint> make(const std::shared_ptr<View>& view, Attribute attribute,
                                                  double constant, Anchor anchor = Anchor::Start);

    Attribute attribute() const { return attribute_; }
    // Null once the view has gone.
    std::shared_ptr<View> view() const { return view_.lock(); }
    double constant() const { return constant_; }
    void setConstant(double constant);
    // Places the view again (after its superview changed size, say).
    void apply();

    LayoutConstraint(std::weak_ptr<View> view, Attribute attribute, double constant, Anchor anchor);

private:
    std::weak_ptr<View> view_;
    Attribute attribute_;
    double constant_;
    Anchor anchor_;
};

using LayoutConstraintPtr = std::shared_ptr<LayoutConstraint>;

}  // namespace zt
