#pragma once
// The main run loop: runs the main queue's tasks on the main thread, and lets a window host pump
// its events while the loop waits.

#include "Clock.h"
#include "DispatchQueue.h"

#include <functional>

namespace zt {

class MainLoop {
public:
    static MainLoop& shared();

    // Queues a task for the main thread; safe from any thread.
    void post(Task task);

    // Runs the tasks queued so far, and those they queue, until none is left. Main thread only.
    // Returns the number of tasks run.
    std::size_t drain();

    // Runs until stop() is called.
    void run();
    void stop();

    // Runs tasks until `condition` holds or `timeout` of real time has passed; returns whether the
    // condition held. Meant for tests that wait for background work.
    bool runUntil(const std::function<bool()>& condition, Duration timeout = std::chrono::seconds(10));

    // A window host replaces the loop's idle wait with its own: `pump(maxWait)` handles window events
    // for at most `maxWait`, and `wake()` interrupts it from any thread when a task is posted.
    struct EventPump {
        std::function<void(Duration maxWait)> pump;
        std::function<void()> wake;
    };
    void setEventPump(EventPump pump);
    void clearEventPump();

private:
    MainLoop();
    struct State;
    State* state_;
    void waitForWork(Duration maxWait);
};

}  // namespace zt
