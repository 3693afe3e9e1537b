#pragma once
// A timer on a dispatch queue: fires its block once or repeatedly, first one interval after it is
// armed, until invalidated.

#include "DispatchQueue.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace zt {

class DispatchTimer : public std::enable_shared_from_this<DispatchTimer> {
public:
    // Armed at once. The timer keeps itself scheduled while valid; dropping the returned pointer
    // does not stop it, invalidate() does.
    static std::shared_ptr<DispatchTimer> schedule(Duration interval, bool repeats, std::shared_ptr<DispatchQueue> queue,
                                                   Task block);
    static std::shared_ptr<DispatchTimer> scheduleOnMain(Duration interval, bool repeats, Task block) {
        return schedule(interval, repeats, DispatchQueue::main(), std::move(block));
    }

    ~DispatchTimer();

    // After invalidate() returns, the block is not started again (a firing already running on
    // another thread finishes).
    void invalidate();
    bool isValid() const { return valid_.load(); }
    Duration interval() const { return interval_; }
    bool repeats() const { return repeats_; }

private:
    DispatchTimer(Duration interval, bool repeats, std::shared_ptr<DispatchQueue> queue, Task block);
    void arm(TimePoint deadline);
    void fire(TimePoint deadline);

    Duration interval_;
    bool repeats_;
    std::shared_ptr<DispatchQueue> queue_;
    Task block_;
    std::atomic<bool> valid_{true};
    std::mutex mutex_;
    std::uint64_t pendingId_ = 0;
};

}  // namespace zt
