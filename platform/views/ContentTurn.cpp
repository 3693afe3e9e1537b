/*
 * Walks the window's subviews from front to back and reports the quarter turn of the first one
 * that is shown, spans the window within a point and takes a touch at the window's centre.
 */
#include "views/ContentTurn.h"

#include "views/Window.h"

#include <algorithm>

namespace zt {

int contentTurn(Window& window, const View* below) {
    const Rect bounds = window.bounds();
    const auto& views = window.subviews();
    auto it = views.rbegin();
    if (below) {
        it = std::find_if(views.rbegin(), views.rend(), [below](const auto& view) { return view.get() == below; });
        // Start just behind `below`; when it is not among the subviews the scan starts at the end
        // and the result is 0.
        if (it != views.rend()) ++it;
    }
    for (; it != views.rend(); ++it) {
        View& view = **it;
        if (view.isHidden() || view.alpha() <= 0.01 || &view == window.keyboardView()) continue;
        const Rect frame = view.frame();
        const bool covers = frame.x() <= bounds.x() + 1 && frame.y() <= bounds.y() + 1 && frame.maxX() >= bounds.maxX() - 1 &&
                            frame.maxY() >= bounds.maxY() - 1;
        if (!covers || !view.hitTest(view.convertPointFromSuperview(bounds.center()))) continue;
        // In a pure rotation b is the sine of the angle, so only a quarter turn brings it near 1
        // or -1.
        const double b = view.transform().b;
        return b > 0.99 ? 1 : b < -0.99 ? -1 : 0;
    }
    return 0;
}

}  // namespace zt
