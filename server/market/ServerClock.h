#pragma once
// The server's notion of now: the system's calendar time (which a test clock may drive), or a
// frozen moment; either can be stepped forward or back. Safe from any thread.

#include "MarketCalendar.h"

#include <mutex>
#include <optional>

namespace zt::server {

class ServerClock {
public:
    WallTime now() const;
    void freeze(WallTime at);
    void unfreeze();  // back to running time, keeping the steps taken
    void step(std::chrono::system_clock::duration by);
    bool isFrozen() const;
    MarketMoment moment() const { return marketMomentAt(now()); }

private:
    mutable std::mutex mutex_;
    std::optional<WallTime> frozen_;
    std::chrono::system_clock::duration offset_{};
};

}  // namespace zt::server
