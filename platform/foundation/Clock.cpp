/*
 * Chooses between real clocks and the TimerScheduler's virtual time through one process-wide flag
 * that TestClock sets for its lifetime. While virtual, monotonic readings come from the scheduler.
 * Calendar readings add the virtual time elapsed since the test clock started to a fixed calendar
 * start. TestClock::advance moves the scheduler to a target time and, on the main thread, drains
 * the main queue around the timer firings.
 */
#include "Clock.h"

#include "DispatchQueue.h"
#include "MainLoop.h"
#include "TimerScheduler.h"

#include <atomic>

namespace zt {

namespace {
// Set last in the TestClock constructor and cleared first in its destructor, so it is on only
// between the scheduler's enterVirtualTime and leaveVirtualTime calls.
std::atomic<bool> gVirtual{false};
// Offset between virtual monotonic time and virtual calendar time, fixed when the test clock starts.
WallTime gWallAtStart{};
TimePoint gStart{};
}  // namespace

TimePoint Clock::now() {
    if (gVirtual.load()) return TimerScheduler::shared().virtualNow();
    return std::chrono::steady_clock::now();
}

WallTime Clock::wallNow() {
    if (gVirtual.load()) {
        // Example: 90 s of virtual time after the start gives the calendar start plus 90 s.
        auto elapsed = TimerScheduler::shared().virtualNow() - gStart;
        return gWallAtStart + std::chrono::duration_cast<std::chrono::system_clock::duration>(elapsed);
    }
    return std::chrono::system_clock::now();
}

bool Clock::isVirtual() { return gVirtual.load(); }

WallTime TestClock::defaultWallStart() {
    // 2026-03-02T01:25:00Z
    return WallTime{} + std::chrono::seconds(1772414700);
}

TestClock::TestClock(WallTime wallStart) {
    // The virtual timeline begins at the real monotonic now, so time points taken before the test
    // clock stay earlier than virtual ones.
    gStart = std::chrono::steady_clock::now();
    gWallAtStart = wallStart;
    TimerScheduler::shared().enterVirtualTime(gStart);
    gVirtual.store(true);
}

TestClock::~TestClock() {
    gVirtual.store(false);
    TimerScheduler::shared().leaveVirtualTime();
}

void TestClock::advance(Duration by) {
    auto target = TimerScheduler::shared().virtualNow() + by;
    bool onMain = isMainThread();
    // Drains before advancing so tasks posted earlier run at the old time, then after each firing,
    // then once more for tasks the last firing posted.
    if (onMain) MainLoop::shared().drain();
    TimerScheduler::shared().advanceVirtual(target, [onMain] {
        if (onMain) MainLoop::shared().drain();
    });
    if (onMain) MainLoop::shared().drain();
}

TimePoint TestClock::now() const { return Clock::now(); }
WallTime TestClock::wallNow() const { return Clock::wallNow(); }

}  // namespace zt
