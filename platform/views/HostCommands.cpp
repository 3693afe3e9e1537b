/*
 * Walks from the hit view up through its superviews and answers true at the first enabled pinch
 * recognizer found on any of them.
 */
#include "views/HostCommands.h"

#include "views/Gestures.h"
#include "views/Window.h"

namespace zt {

bool wheelPinchesAt(Window& window, Point location) {
    for (View* view = window.hitTestWindow(location); view; view = view->superview())
        for (const auto& recognizer : view->gestureRecognizers())
            if (recognizer->isEnabled() && dynamic_cast<PinchGestureRecognizer*>(recognizer.get())) return true;
    return false;
}

}  // namespace zt
