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

// How many spinner overlays show in `root`'s tree, taking touches or not.
inline int spinnerOverlays(View& root) {
    if (root.isHidden()) return 0;
    int count = 0;
    for (const auto& view : root.subviews()) {
        auto overlay = std::dynamic_pointer_cast<Overlay>(view);
        if (overlay && !overlay->isHidden() && overlay->mode() == Overlay::Mode::Progress) ++count;
        count += spinnerOverlays(*view);
    }
    return count;
}

}  // namespace zt::test
