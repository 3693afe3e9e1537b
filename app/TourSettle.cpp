#include "TourSettle.h"

#include "AppDelegate.h"
#include "foundation/MainLoop.h"
#include "network/HttpActivity.h"
#include "screens/ScreenWindow.h"
#include "screens/TouchSynthesizer.h"

namespace zt {

namespace {
// Long enough for a reply's decoding on a background queue to reach the main queue, and for a
// screen that chains one step to the next through the main queue to take its next step.
constexpr Duration kStillSpell = std::chrono::milliseconds(120);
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
            if (passedOn || httpRequestsInFlight() > 0 || (window && TouchSynthesizer::isMoving(*window))) stillSince = now;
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
