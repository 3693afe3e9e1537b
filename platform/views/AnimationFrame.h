#pragma once
// The pace of every animation, scroll and synthesized drag: one frame at 60 frames a second, and
// the seconds a span of it lasts for the motion's arithmetic.

#include "foundation/Clock.h"

#include <chrono>

namespace zt {

inline constexpr Duration kAnimationFrame = std::chrono::microseconds(16667);

inline double inSeconds(Duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace zt
