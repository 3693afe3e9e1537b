#pragma once
// The loading hub showing in a window, wherever in its tree it lies: a spinner overlay, on screen,
// that takes the touches of what it covers.

#include "screens/Overlay.h"

#include <memory>

namespace zt::test {

inline std::shared_ptr<Overlay> loadingHub(View& root) {
    if (root.isHidden()) return nullptr;
    const auto& subviews = root.subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        auto overlay = std::dynamic_pointer_cast<Overlay>(*it);
        if (overlay && !overlay->isHidden() && overlay->mode() == Overlay::Mode::Progress && overlay->blocksTouches()) return overlay;
        if (auto below = loadingHub(**it)) return below;
    }
    return nullptr;
}

}  // namespace zt::test
