#pragma once
// Process-wide schedule of delayed work. Every dispatch-after and every timer goes through it, so
// that one switch (the test clock) makes all of them run on virtual time.

#include "Clock.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace zt {

class DispatchQueue;

class TimerScheduler {
public:
    static TimerScheduler& shared();

    // Runs `task` on `queue` at `deadline`. Returns an id for cancel().
    std::uint64_t schedule(TimePoint deadline, std::shared_ptr<DispatchQueue> queue, std::function<void()> task);
    void cancel(std::uint64_t id);

    // Test clock support.
    void enterVirtualTime(TimePoint start);
    void leaveVirtualTime();
    bool isVirtual() const;
    TimePoint virtualNow() const;
    // Fires due entries up to `target` in deadline order; `afterEach` runs after each firing.
    void advanceVirtual(TimePoint target, const std::function<void()>& afterEach);

private:
    TimerScheduler();
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace zt
