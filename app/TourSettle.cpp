#include "TourSettle.h"

#include "AppDelegate.h"
#include "foundation/MainLoop.h"
#include "foundation/QueueActivity.h"
#include "network/HttpActivity.h"
#include "screens/ScreenWindow.h"
#include "screens/TouchSynthesizer.h"

namespace zt {

namespace {
// A few frames: work in flight (replies, background tasks, the main queue) is watched directly, so
// this only lets a screen that chains one step to the next through a short timer take its step.
constexpr Duration kStillSpell = std::chrono::milliseconds(50);
constexpr Duration kGestureStep = std::chrono::milliseconds(100);
}  // namespace

void settleScreens(Duration limit) {
    using Steady = std::chrono::steady_clock;
    auto stillSince = Steady::now();
    auto window = AppDelegate::sharedDelegate().window();
    MainLoop::shared().runUntil(
        [&] {
            // Laid out as a shown window is before each frame, so sizes that follow a reload (a
            // list's content, the market tab's height) are current when the walk reads them; what
            // the layout passes on through the main queue keeps the walk waiting a spell longer.
            if (window) window->layoutIfNeeded();
            const bool passedOn = MainLoop::shared().drain() > 0;
            const auto now = Steady::now();
            const bool working = passedOn || httpRequestsInFlight() > 0 || backgroundTasksUnfinished() > 0 || mainTasksQueued() > 0;
            if (working || (window && TouchSynthesizer::isMoving(*window))) stillSince = now;
            return now - stillSince >= kStillSpell;
        },
        limit);
}

void pauseOrSettle(Duration time) {
    if (time < kGestureStep) {
        MainLoop::shared().runUntil([] { return false; }, time);
        return;
    }
    settleScreens();
}

}  // namespace zt
