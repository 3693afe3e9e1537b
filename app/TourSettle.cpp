#include "TourSettle.h"

#include "AppDelegate.h"
#include "foundation/MainLoop.h"
#include "foundation/QueueActivity.h"
#include "network/NetworkActivity.h"
#include "screens/Overlay.h"
#include "screens/ScreenWindow.h"
#include "screens/TouchSynthesizer.h"

namespace zt {

namespace {
// A few frames: work in flight (replies, background tasks, the main queue) is watched directly, so
// this only lets a screen that chains one step to the next through a short timer take its step.
constexpr Duration kStillSpell = std::chrono::milliseconds(50);
constexpr Duration kGestureStep = std::chrono::milliseconds(100);
constexpr Duration kFrame = std::chrono::microseconds(16667);
// How long the walk looks away while it waits on work that time does not finish.
constexpr Duration kRealWait = std::chrono::milliseconds(1);

TestClock* gWalkClock = nullptr;

bool workUnderWay() {
    return httpRequestsInFlight() > 0 || socketOperationsUnderWay() > 0 || backgroundTasksUnfinished() > 0 || mainTasksQueued() > 0;
}

enum class Pace { SkipWhenIdle, Real };

// One step of the walk's time. While work is under way the clock keeps the real pace, so that a
// reply is given the time it takes; otherwise it skips one frame ahead at once.
void step(Pace pace = Pace::SkipWhenIdle) {
    if (!gWalkClock) {
        MainLoop::shared().runUntil([] { return false; }, kFrame);
        return;
    }
    MainLoop::shared().drain();
    if (pace == Pace::Real || workUnderWay()) {
        const auto start = std::chrono::steady_clock::now();
        MainLoop::shared().runUntil([] { return false; }, kRealWait);
        gWalkClock->advance(std::chrono::steady_clock::now() - start);
    } else {
        gWalkClock->advance(kFrame);
    }
}

bool waitAtPace(const std::function<bool()>& done, Duration limit, Pace pace) {
    const auto deadline = Clock::now() + limit;
    while (true) {
        MainLoop::shared().drain();
        if (done()) return true;
        if (Clock::now() >= deadline) return false;
        step(pace);
    }
}
}  // namespace

WalkClock::WalkClock() : clock_(std::chrono::system_clock::now()) { gWalkClock = &clock_; }

WalkClock::~WalkClock() { gWalkClock = nullptr; }

bool waitUntil(const std::function<bool()>& done, Duration limit) { return waitAtPace(done, limit, Pace::SkipWhenIdle); }

bool waitUntilInRealTime(const std::function<bool()>& done, Duration limit) { return waitAtPace(done, limit, Pace::Real); }

void settleScreens(Duration limit) {
    auto window = AppDelegate::sharedDelegate().window();
    auto stillSince = Clock::now();
    waitUntil(
        [&] {
            // Laid out as a shown window is before each frame, so sizes that follow a reload (a
            // list's content, the market tab's height) are current when the walk reads them; what
            // the layout passes on through the main queue keeps the walk waiting a spell longer.
            if (window) window->layoutIfNeeded();
            const bool passedOn = MainLoop::shared().drain() > 0;
            const auto now = Clock::now();
            if (passedOn || workUnderWay() || (window && TouchSynthesizer::isMoving(*window))) stillSince = now;
            return now - stillSince >= kStillSpell;
        },
        limit);
}

void waitForToastToGo(Duration limit) {
    auto window = AppDelegate::sharedDelegate().window();
    if (!window) return;
    waitUntil([&] { return !Overlay::find(*window); }, limit);
    settleScreens();
}

void pauseOrSettle(Duration time) {
    if (time < kGestureStep) {
        const auto end = Clock::now() + time;
        while (Clock::now() < end) step();
        return;
    }
    settleScreens();
}

}  // namespace zt
