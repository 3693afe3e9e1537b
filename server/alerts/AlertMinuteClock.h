#pragma once
// Runs a pass whenever the market minute changes (the server's clock is looked at every second),
// on a thread of its own. A pass that throws (the store could not be used) is tried again at the
// next minute.

#include "market/ServerClock.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace zt::server {

class AlertMinuteClock {
public:
    AlertMinuteClock(const ServerClock& clock, std::function<void()> pass);
    ~AlertMinuteClock();

    void start();  // the first pass runs at once
    void stop();

private:
    const ServerClock& clock_;
    std::function<void()> pass_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
};

}  // namespace zt::server
