/*
 * Exercises the run-loop layer: tasks posted to the main queue from any thread run in posting
 * order when the main loop drains, serial queues run one task at a time in order, concurrent
 * queues let tasks overlap, and timers fire on their queue. Tests that wait on background work
 * call MainLoop::shared().runUntil with a predicate and expect it to return true. Tests that
 * declare a TestClock move virtual time with advance instead of sleeping, and every timer or
 * delayed task created meanwhile fires as that time passes.
 */
#include "foundation/DispatchQueue.h"
#include "foundation/DispatchTimer.h"
#include "foundation/MainLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace zt;

TEST(MainQueue, RunsTasksInPostingOrderOnTheMainThread) {
    std::vector<int> order;
    std::atomic<bool> allPosted{false};
    // The worker only posts. The pushes themselves run later on the main thread during drain, so
    // the vector needs no lock.
    std::thread other([&] {
        for (int i = 0; i < 100; ++i) dispatchMain([&order, i] { order.push_back(i); });
        allPosted = true;
    });
    // Joining before the last post guarantees tasks 0 to 99 are already queued ahead of task 100,
    // which makes the expected order exactly 0 to 100.
    other.join();
    ASSERT_TRUE(allPosted);
    dispatchMain([&] {
        EXPECT_TRUE(isMainThread());
        order.push_back(100);
    });
    // drain runs the queued tasks on the calling thread, and the block above expects that to be
    // the main thread.
    MainLoop::shared().drain();
    ASSERT_EQ(order.size(), 101u);
    for (int i = 0; i <= 100; ++i) EXPECT_EQ(order[i], i);
}

TEST(BackgroundQueues, SerialQueueRunsOneAtATimeInOrder) {
    auto queue = DispatchQueue::serial("test.serial");
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    for (int i = 0; i < 50; ++i) {
        queue->async([&, i] {
            // fetch_add returns the count before the increment, so a nonzero value means another
            // task was still inside.
            if (running.fetch_add(1) != 0) overlapped = true;
            EXPECT_TRUE(queue->isCurrent());
            order.push_back(i);
            running.fetch_sub(1);
        });
    }
    // An empty sync block returns only after every earlier async task on this serial queue, so the
    // vector can be read afterwards without a lock.
    queue->sync([] {});
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
    // Back on the test thread, outside any task, the queue is not current.
    EXPECT_FALSE(queue->isCurrent());
}

TEST(BackgroundQueues, ConcurrentQueueRunsTasksSideBySide) {
    // A task can only leave its spin loop once all four have arrived, so this passes only if four
    // tasks run at the same time.
    auto queue = DispatchQueue::concurrent("test.concurrent", 4);
    std::atomic<int> arrived{0};
    std::atomic<int> done{0};
    for (int i = 0; i < 4; ++i) {
        queue->async([&] {
            arrived.fetch_add(1);
            // Each task waits for all four to have started: only possible when they overlap.
            while (arrived.load() < 4) std::this_thread::yield();
            done.fetch_add(1);
        });
    }
    // runUntil keeps the main loop turning until the predicate holds and is expected to report
    // true.
    EXPECT_TRUE(MainLoop::shared().runUntil([&] { return done.load() == 4; }));
}

TEST(TestClockTimers, FireAtTheirVirtualTimesAndNeverAfterInvalidation) {
    TestClock clock;
    std::vector<long> fired;  // seconds since start at each firing
    auto start = Clock::now();
    auto seconds = [&] { return std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count(); };

    auto repeating = DispatchTimer::scheduleOnMain(600s, true, [&] { fired.push_back(seconds()); });
    // The one-shot timer records negated seconds, so its entries can be told apart from the
    // repeating timer's.
    auto once = DispatchTimer::scheduleOnMain(5s, false, [&] { fired.push_back(-seconds()); });

    // At 4 s neither timer is due. One more second reaches the 5 s deadline, giving -5.
    clock.advance(4s);
    EXPECT_TRUE(fired.empty());
    clock.advance(1s);
    EXPECT_EQ(fired, (std::vector<long>{-5}));
    EXPECT_FALSE(once->isValid());
    // Moving from 5 s to 1805 s fires the repeating timer three times. Each firing reads 600, 1200
    // and 1800 rather than 1805, so the clock is stepped through each deadline in turn.
    clock.advance(1800s);
    EXPECT_EQ(fired, (std::vector<long>{-5, 600, 1200, 1800}));
    repeating->invalidate();
    // After invalidate, another hour of virtual time adds no firings.
    clock.advance(3600s);
    EXPECT_EQ(fired.size(), 4u);
}

TEST(TestClockTimers, InvalidatingInsideTheBlockStopsARepeatingTimer) {
    TestClock clock;
    int count = 0;
    std::shared_ptr<DispatchTimer> timer;
    // The block captures timer by reference so it can cancel its own timer. The assignment
    // finishes before any firing, because firing only happens inside clock.advance.
    timer = DispatchTimer::scheduleOnMain(1s, true, [&] {
        if (++count == 3) timer->invalidate();
    });
    // Ten seconds would allow ten firings; stopping at 3 shows that invalidating from inside the
    // block ends the repeats.
    clock.advance(10s);
    EXPECT_EQ(count, 3);
}

TEST(TestClockTimers, DispatchAfterRunsInDeadlineOrder) {
    TestClock clock;
    std::vector<int> order;
    dispatchMainAfter(3s, [&] { order.push_back(3); });
    dispatchMainAfter(1s, [&] { order.push_back(1); });
    dispatchMainAfter(2s, [&] {
        order.push_back(2);
        // Posted at virtual time 2 s with no delay, this task runs before the 3 s one, which gives
        // 1, 2, 20, 3.
        dispatchMainAfter(0s, [&] { order.push_back(20); });
    });
    clock.advance(3s);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 20, 3}));
}

TEST(TestClockTimers, WallClockMovesWithVirtualTime) {
    TestClock clock;
    auto before = Clock::wallNow();
    // Under a TestClock, wall time starts at a fixed value and then moves with advance.
    EXPECT_EQ(before, TestClock::defaultWallStart());
    clock.advance(90s);
    EXPECT_EQ(Clock::wallNow() - before, std::chrono::seconds(90));
}

TEST(RealTimers, OneShotTimerFiresOnItsQueue) {
    auto queue = DispatchQueue::serial("test.timer");
    std::atomic<bool> onQueue{false};
    std::atomic<bool> fired{false};
    // The returned timer is not kept, yet the test still expects the block to run, and to run on
    // the serial queue.
    DispatchTimer::schedule(10ms, false, queue, [&] {
        onQueue = queue->isCurrent();
        fired = true;
    });
    EXPECT_TRUE(MainLoop::shared().runUntil([&] { return fired.load(); }));
    EXPECT_TRUE(onQueue);
}

TEST(RealTimers, InvalidatingTheNextDueTimerWhileTheSchedulerWaitsIsSafe) {
    // The scheduler thread sleeps until the earliest deadline; cancelling that entry must not leave
    // it waiting on freed memory (ASan shows it).
    for (int i = 0; i < 20; ++i) {
        // Each timer is cancelled about 1 ms after scheduling, while its 50 ms deadline is still
        // the one the scheduler waits for.
        auto timer = DispatchTimer::scheduleOnMain(50ms, false, [] {});
        std::this_thread::sleep_for(1ms);
        timer->invalidate();
    }
    std::atomic<bool> fired{false};
    // A fresh timer still firing shows the scheduler survived the twenty cancellations.
    DispatchTimer::scheduleOnMain(1ms, false, [&] { fired = true; });
    EXPECT_TRUE(MainLoop::shared().runUntil([&] { return fired.load(); }));
}
