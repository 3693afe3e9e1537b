#pragma once
// One finger on the screen, from touch-down to lift or cancel. The same Touch object is handed to
// every phase, so views and recognizers can tell fingers apart by identity.

#include "foundation/Clock.h"
#include "graphics/Geometry.h"

#include <memory>
#include <vector>

namespace zt {

class View;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
    int id = 0;
    TouchPhase phase = TouchPhase::Began;
    // In window coordinates.
    Point location;
    Point previousLocation;
    // 1 for a single tap, 2 when this touch-down quickly follows the last one at the same place, ...
    int tapCount = 1;
    TimePoint timestamp;
    std::weak_ptr<View> view;

    Point locationInView(const View* view) const;
    Point previousLocationInView(const View* view) const;
};

using TouchPtr = std::shared_ptr<Touch>;
using TouchSet = std::vector<TouchPtr>;

}  // namespace zt
