#pragma once
// How the headless walk waits between its steps: until the screens are still (no animation,
// scroll or page slide under way, no reply awaited, no background work unfinished, nothing queued
// for the main thread) rather than for a fixed time.

#include "foundation/Clock.h"

#include <chrono>

namespace zt {

// Runs the main loop until the screens have been still (nothing moving, no reply awaited, no work
// queued) for a short spell, at most `limit`.
void settleScreens(Duration limit = std::chrono::seconds(5));

// Runs the main loop for `time`, except that a pause long enough for a screen to settle ends as
// soon as it has (a short one is a step of a gesture and runs its full time).
void pauseOrSettle(Duration time);

}  // namespace zt
