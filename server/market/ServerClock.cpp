/*
 * Gives now as the wall clock plus a running offset, or as a frozen moment; every member holds the
 * one mutex.
 */
#include "ServerClock.h"

#include "foundation/Clock.h"

namespace zt::server {

WallTime ServerClock::now() const {
    std::lock_guard lock(mutex_);
    if (frozen_) return *frozen_;
    return zt::Clock::wallNow() + offset_;
}

void ServerClock::freeze(WallTime at) {
    std::lock_guard lock(mutex_);
    frozen_ = at;
}

void ServerClock::unfreeze() {
    std::lock_guard lock(mutex_);
    frozen_.reset();
}

void ServerClock::step(std::chrono::system_clock::duration by) {
    std::lock_guard lock(mutex_);
    // While frozen, a step moves only the frozen moment, and unfreeze drops that moment, leaving
    // offset_ as it was.
    if (frozen_) *frozen_ += by;
    else offset_ += by;
}

bool ServerClock::isFrozen() const {
    std::lock_guard lock(mutex_);
    return frozen_.has_value();
}

}  // namespace zt::server
