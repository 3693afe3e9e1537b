#pragma once
// What a desktop host's wheel and keys do beyond touches. A phone has no such inputs: its back
// button, drawer and modal screens belong to the screens above the views, which supply these.

#include "graphics/Geometry.h"

#include <functional>

namespace zt {

struct HostCommands {
    // The wheel turned `notches` (positive: away from the user, so the content moves down) with the
    // pointer at `location` in window points; returns whether a scroll view took it.
    std::function<bool(Point location, double notches)> scroll;
    // The phone's way back: Escape, Alt+Left, or BackSpace when no text is being edited.
    std::function<void()> back;
};

}  // namespace zt

namespace zt {

class Window;

// The wheel's pinch: two fingers this far apart, spreading by this factor per notch away from the user.
inline constexpr double kWheelPinchSpread = 100;
inline constexpr double kWheelPinchStep = 1.1;

// Whether the view at `location` (or one it lies in) takes pinches, as the charts do: there the
// wheel zooms it as a pinch would, and elsewhere it scrolls.
bool wheelPinchesAt(Window& window, Point location);

}  // namespace zt
