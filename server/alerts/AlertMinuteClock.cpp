/*
 * Runs pass_ on a thread of its own each time the clock's (date, points) pair changes, looking
 * once a second. start, stop and the thread share mutex_ and stopping_.
 */
#include "AlertMinuteClock.h"

#include <chrono>
#include <exception>
#include <utility>

namespace zt::server {

AlertMinuteClock::AlertMinuteClock(const ServerClock& clock, std::function<void()> pass) : clock_(clock), pass_(std::move(pass)) {}

AlertMinuteClock::~AlertMinuteClock() { stop(); }

void AlertMinuteClock::start() {
    std::lock_guard lock(mutex_);
    // A second start while the thread runs does nothing.
    if (thread_.joinable()) return;
    stopping_ = false;
    thread_ = std::thread([this] {
        // {0, 0} matches no real minute, so the first loop runs a pass at once.
        std::pair<uint32_t, int> last{0, 0};
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            MarketMoment now = clock_.moment();
            std::pair<uint32_t, int> minute{now.date, now.points};
            if (minute != last) {
                last = minute;
                // The pass runs unlocked, so stop can set stopping_ meanwhile. Its join then waits
                // for the pass to end.
                lock.unlock();
                try {
                    pass_();
                } catch (const std::exception&) {
                    // The store could not be read or written: the next minute tries again.
                }
                lock.lock();
            }
            // Wakes after a second, or at once when stop sets stopping_.
            wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_; });
        }
    });
}

void AlertMinuteClock::stop() {
    std::thread thread;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Joined outside the lock, since the thread needs the lock to see stopping_ and leave.
        thread = std::move(thread_);
    }
    wake_.notify_all();
    if (thread.joinable()) thread.join();
}

}  // namespace zt::server
