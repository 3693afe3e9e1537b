/*
 * Arms and cancels the owner's single repeating refresh timer.
 */
#include "RefreshTimer.h"

#include "ui/StandardUserDefaultsManager.h"

namespace zt {

void RefreshTimer::setup(std::function<void()> tick) {
    invalidate();
    const long seconds = StandardUserDefaultsManager::sharedStandardUserDefaultsManager().getDataUpdateTimeInterval();
    // An interval below one second is raised to one; the timer repeats.
    timer_ = DispatchTimer::scheduleOnMain(std::chrono::seconds(std::max(1L, seconds)), true, std::move(tick));
}

void RefreshTimer::invalidate() {
    if (timer_) timer_->invalidate();
    timer_.reset();
}

}  // namespace zt
