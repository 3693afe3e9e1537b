#pragma once
// The repeating refresh timer of a screen with live quotes: one main-queue timer per owner, armed
// again (replacing the old one) with the user's interval read at each arming.

#include "foundation/DispatchTimer.h"

#include <functional>
#include <memory>

namespace zt {

class RefreshTimer {
public:
    RefreshTimer() = default;
    ~RefreshTimer() { invalidate(); }
    RefreshTimer(const RefreshTimer&) = delete;
    RefreshTimer& operator=(const RefreshTimer&) = delete;

    // Invalidates any timer, then arms one at the preferences' refresh interval (getDataUpdate-
    // TimeInterval: Wi-Fi or mobile, 30 s when unset); it first ticks one interval later.
    void setup(std::function<void()> tick);
    void invalidate();
    // The running timer, or none.
    const std::shared_ptr<DispatchTimer>& timer() const { return timer_; }

private:
    std::shared_ptr<DispatchTimer> timer_;
};

}  // namespace zt
