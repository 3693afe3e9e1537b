/*
 * Runs a FIFO of tasks on the calling thread. post appends under a mutex from any thread and wakes
 * the waiter; drain runs tasks one at a time with the lock released; run and runUntil alternate
 * draining with waiting. An optional event pump replaces the condition-variable wait, and post and
 * stop call its wake hook so the pump returns early. run and stop share the stopping flag.
 */
#include "MainLoop.h"
#include "QueueActivity.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace zt {

namespace {
// The tasks waiting in the loop's queue (kept beside it for readers on other threads).
std::atomic<std::size_t> gQueued{0};
}  // namespace

std::size_t mainTasksQueued() { return gQueued.load(); }

struct MainLoop::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Task> tasks;
    bool stopping = false;
    EventPump pump;
};

MainLoop::MainLoop() : state_(new State) {}

MainLoop& MainLoop::shared() {
    static auto* loop = new MainLoop();  // lives for the whole process
    return *loop;
}

void MainLoop::post(Task task) {
    std::function<void()> wakePump;
    {
        std::lock_guard lock(state_->mutex);
        state_->tasks.push_back(std::move(task));
        ++gQueued;
        // Copied under the lock and called after it, so the hook runs without the loop's mutex and
        // a concurrent setEventPump cannot swap it mid-call.
        wakePump = state_->pump.wake;
    }
    state_->wake.notify_one();
    if (wakePump) wakePump();
}

std::size_t MainLoop::drain() {
    std::size_t ran = 0;
    for (;;) {
        Task task;
        {
            std::lock_guard lock(state_->mutex);
            // Tasks posted by a running task are taken in the same drain, so it returns only once
            // the queue is empty.
            if (state_->tasks.empty()) return ran;
            task = std::move(state_->tasks.front());
            state_->tasks.pop_front();
            --gQueued;
        }
        // Runs unlocked so a task may post more work without deadlocking.
        task();
        ++ran;
    }
}

void MainLoop::waitForWork(Duration maxWait) {
    std::function<void(Duration)> pump;
    {
        std::unique_lock lock(state_->mutex);
        // Returns at once when work or a stop is already pending, so a post just before the wait
        // is not slept through.
        if (!state_->tasks.empty() || state_->stopping) return;
        pump = state_->pump.pump;
        if (!pump) {
            state_->wake.wait_for(lock, maxWait, [this] { return !state_->tasks.empty() || state_->stopping; });
            return;
        }
    }
    // The pump waits up to maxWait outside the lock; post and stop end it early through its wake
    // hook.
    pump(maxWait);
}

void MainLoop::run() {
    {
        std::lock_guard lock(state_->mutex);
        // Cleared at entry, so a stop issued before run does not end it at once.
        state_->stopping = false;
    }
    for (;;) {
        drain();
        {
            std::lock_guard lock(state_->mutex);
            // Checked only after a drain, so tasks queued before stop still run.
            if (state_->stopping) {
                state_->stopping = false;
                return;
            }
        }
        // Bounds each wait to 100 ms before the loop drains and checks stopping again.
        waitForWork(std::chrono::milliseconds(100));
    }
}

void MainLoop::stop() {
    std::function<void()> wakePump;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        wakePump = state_->pump.wake;
    }
    state_->wake.notify_all();
    if (wakePump) wakePump();
}

bool MainLoop::runUntil(const std::function<bool()>& condition, Duration timeout) {
    // Uses the real steady clock, not Clock::now, so the timeout holds under a TestClock.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        drain();
        if (condition()) return true;
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        // Waits at most 10 ms so a condition changed by another thread without posting is seen
        // soon; with 3 ms left it waits 3 ms.
        waitForWork(std::min<Duration>(deadline - now, std::chrono::milliseconds(10)));
    }
}

void MainLoop::setEventPump(EventPump pump) {
    std::lock_guard lock(state_->mutex);
    state_->pump = std::move(pump);
}

void MainLoop::clearEventPump() { setEventPump({}); }

}  // namespace zt
