/*
 * Each arming hands TimerScheduler a one-shot task that holds a shared pointer to the timer, so
 * the timer stays alive while a firing is pending. On firing, a repeating timer re-arms before
 * running its block, and a one-shot timer marks itself invalid. invalidate clears the flag under
 * the mutex and cancels the pending id.
 */
#include "DispatchTimer.h"

#include "TimerScheduler.h"

namespace zt {

DispatchTimer::DispatchTimer(Duration interval, bool repeats, std::shared_ptr<DispatchQueue> queue, Task block)
    : interval_(interval), repeats_(repeats), queue_(std::move(queue)), block_(std::move(block)) {}

DispatchTimer::~DispatchTimer() = default;

std::shared_ptr<DispatchTimer> DispatchTimer::schedule(Duration interval, bool repeats,
                                                       std::shared_ptr<DispatchQueue> queue, Task block) {
    std::shared_ptr<DispatchTimer> timer(new DispatchTimer(interval, repeats, std::move(queue), std::move(block)));
    // Arming needs shared_from_this, so it happens here after the shared pointer exists, not in
    // the constructor.
    timer->arm(Clock::now() + interval);
    return timer;
}

void DispatchTimer::arm(TimePoint deadline) {
    std::lock_guard lock(mutex_);
    // Checked under the same mutex as invalidate, so either the cancel sees this arming's id or
    // this arming sees the timer already invalid.
    if (!valid_.load()) return;
    // The scheduled firing owns the timer until it runs or is cancelled.
    pendingId_ = TimerScheduler::shared().schedule(deadline, queue_,
                                                   [self = shared_from_this(), deadline] { self->fire(deadline); });
}

void DispatchTimer::fire(TimePoint deadline) {
    if (!valid_.load()) return;
    if (repeats_) {
        // Next deadline from the planned one, so a repeating timer does not drift.
        arm(deadline + interval_);
    } else {
        valid_.store(false);
    }
    block_();
}

void DispatchTimer::invalidate() {
    std::uint64_t pending;
    {
        std::lock_guard lock(mutex_);
        // exchange makes a second invalidate a no-op; the cancel runs after the lock is released.
        if (!valid_.exchange(false)) return;
        pending = pendingId_;
        pendingId_ = 0;
    }
    TimerScheduler::shared().cancel(pending);
}

}  // namespace zt
