#pragma once
// Time as the rest of the system sees it: real by default, virtual while a TestClock is installed.

#include <chrono>

namespace zt {

using Duration = std::chrono::steady_clock::duration;
using TimePoint = std::chrono::steady_clock::time_point;
using WallTime = std::chrono::system_clock::time_point;

using namespace std::chrono_literals;

class Clock {
public:
    // Monotonic time that timers and animations run on.
    static TimePoint now();
    // Calendar time (dates shown to the user, time stamps).
    static WallTime wallNow();
    static bool isVirtual();
};

// Installs virtual time for its lifetime. Nothing moves until advance() is called; advance() fires
// every timer that falls due, in order of its time, with the clock set to that time, and runs the
// main queue's tasks after each firing when called on the main thread. Timers still pending when the
// test clock goes away are dropped.
class TestClock {
public:
    // Calendar time starts at `wallStart`; the default is 2026-03-02T01:25:00Z, 09:25 on a trading
    // Monday in Shanghai.
    explicit TestClock(WallTime wallStart = defaultWallStart());
    ~TestClock();
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    void advance(Duration by);
    TimePoint now() const;
    WallTime wallNow() const;

    static WallTime defaultWallStart();
};

}  // namespace zt
