#pragma once
// The themed popover: a screen's view in a bordered bubble with an arrow pointing at a rectangle
// of a view; a tap outside dismisses it. The look comes from a theme, process-wide by default.

#include "screens/ViewController.h"

namespace zt {

struct PopoverTheme {
    double outerCornerRadius = 8, innerCornerRadius = 6;
    double borderWidth = 6;
    double arrowHeight = 13, arrowBase = 25;
    Color fillTopColor = Color::rgb255(60, 60, 60), fillBottomColor = Color::rgb255(30, 30, 30);
    Color outerStrokeColor = Color::black(), innerStrokeColor = Color::clear();

    static const PopoverTheme& defaultTheme();
    // The theme popovers made from now on take.
    static void setDefaultTheme(const PopoverTheme& theme);
    // The built-in look.
    static PopoverTheme standard() { return {}; }
};

namespace PopoverArrow {
enum : unsigned { Up = 1, Down = 2, Left = 4, Right = 8, Any = 15 };
}

class Popover : public std::enable_shared_from_this<Popover> {
public:
    explicit Popover(ViewControllerPtr content);
    ~Popover();

    const ViewControllerPtr& contentViewController() const { return content_; }
    Size contentSize() const { return contentSize_; }
    void setContentSize(Size size) { contentSize_ = size; }
    const PopoverTheme& theme() const { return theme_; }
    void setTheme(const PopoverTheme& theme) { theme_ = theme; }

    // Shows the popover pointing at `rect` (in `view`'s coordinates) with the first allowed arrow
    // direction that fits (up: the popover below the rectangle).
    void presentFromRect(const Rect& rect, View& view, unsigned arrowDirections, bool animated);
    void dismiss(bool animated);
    bool isVisible() const { return backdrop_ && backdrop_->superview(); }
    // The arrow direction used by the last presentation.
    unsigned arrowDirection() const { return arrow_; }
    void setDidDismissHandler(std::function<void()> handler) { onDismiss_ = std::move(handler); }
    // The bubble (content plus border and arrow), in window coordinates.
    Rect bubbleFrame() const;

private:
    ViewControllerPtr content_;
    Size contentSize_{320, 480};
    PopoverTheme theme_;
    unsigned arrow_ = PopoverArrow::Up;
    std::shared_ptr<View> backdrop_, bubble_;
    std::function<void()> onDismiss_;
};

}  // namespace zt
