#pragma once
// How the headless walk waits between its steps: until what it waits for has happened (a reply
// shown, the screens still) rather than for a fixed time. The walk runs on a clock of its own, so
// that it skips ahead while the screens wait on nothing but time (an animation, a toast, a timer)
// and keeps the real pace while a reply or background work is awaited.

#include "foundation/Clock.h"

#include <chrono>
#include <functional>

namespace zt {

// Virtual time for the walk's lifetime, starting at the real date and time.
class WalkClock {
public:
    WalkClock();
    ~WalkClock();
    WalkClock(const WalkClock&) = delete;
    WalkClock& operator=(const WalkClock&) = delete;

private:
    TestClock clock_;
};

// Runs the walk until `done` holds, at most `limit` of the walk's time; whether it held.
bool waitUntil(const std::function<bool()>& done, Duration limit = std::chrono::seconds(10));

// The same at the real pace throughout, for what comes from outside the work the walk can see (the
// push channel's own thread).
bool waitUntilInRealTime(const std::function<bool()>& done, Duration limit = std::chrono::seconds(10));

// Runs the walk until the screens have been still (nothing moving, no reply awaited, no work
// queued) for a short spell, at most `limit`.
void settleScreens(Duration limit = std::chrono::seconds(5));

// Runs the walk until no toast shows on the window (at most `limit`), so that the next picture
// shows its screen alone.
void waitForToastToGo(Duration limit = std::chrono::seconds(5));

// Runs the walk for `time`, except that a pause long enough for a screen to settle ends as soon as
// it has (a short one is a step of a gesture and runs its full time).
void pauseOrSettle(Duration time);

}  // namespace zt
