// Delivery on the main thread and subscription on a queue.

#include "Recorder.h"
#include "foundation/DispatchTimer.h"
#include "foundation/MainLoop.h"
#include "signals/Signal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace zt;
using zt::test::Recorder;

namespace {

// Sends 1, 2, 3 from a repeating one-second timer on the main queue, then completes.
Signal<int> ticks() {
    // Each subscription starts its own timer and counter; disposal invalidates the timer.
    return Signal<int>::create([](const SubscriberPtr<int>& s) {
        auto count = std::make_shared<int>(0);
        auto timer = DispatchTimer::scheduleOnMain(1s, true, [s, count] {
            s->sendNext(++*count);
            if (*count == 3) s->sendCompleted();
        });
        return Disposable::make([timer] { timer->invalidate(); });
    });
}

}  // namespace

TEST(Scheduling, DeliverOnMainSendsOnALaterTurnOfTheMainLoopUnderTheTestClock) {
    // Under the TestClock the timer fires only as advance moves time on.
    TestClock clock;
    std::vector<int> seen;
    bool onMain = true;
    bool completed = false;
    ticks().map([&](int v) { return v * 10; }).deliverOnMain().subscribe(
        [&](int v) {
            onMain = onMain && isMainThread();
            seen.push_back(v);
        },
        {}, [&] { completed = true; });
    // 999ms is just short of the first one-second tick.
    clock.advance(999ms);
    EXPECT_TRUE(seen.empty());
    // The test expects the value right after advance, so advancing also runs the main-loop work
    // that deliverOnMain posted.
    clock.advance(1ms);
    EXPECT_EQ(seen, std::vector<int>{10});
    // Ticks at 2s and 3s arrive, and the third also completes.
    clock.advance(5s);
    EXPECT_EQ(seen, (std::vector<int>{10, 20, 30}));
    EXPECT_TRUE(completed);
    EXPECT_TRUE(onMain);
}

TEST(Scheduling, DeliverOnMainFromBackgroundThreadsKeepsOrderAndIsStoppedByDisposal) {
    auto queue = DispatchQueue::serial("signals.test");
    // Sends 100 values and completes from the serial queue's thread; deliverOnMain must hand them
    // to the main thread in send order.
    auto source = Signal<int>::create([queue](const SubscriberPtr<int>& s) {
        queue->async([s] {
            for (int i = 0; i < 100; ++i) s->sendNext(i);
            s->sendCompleted();
        });
        return nullptr;
    });
    std::vector<int> seen;
    bool onMain = true;
    bool completed = false;
    source.deliverOnMain().subscribe(
        [&](int v) {
            onMain = onMain && isMainThread();
            seen.push_back(v);
        },
        {}, [&] { completed = true; });
    // runUntil returns true only if completion arrived while it ran the main loop.
    EXPECT_TRUE(MainLoop::shared().runUntil([&] { return completed; }));
    EXPECT_TRUE(onMain);
    ASSERT_EQ(seen.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);

    // Disposed before the main loop runs the posted deliveries: none of them arrives.
    std::atomic<bool> sent{false};
    auto late = Signal<int>::create([queue, &sent](const SubscriberPtr<int>& s) {
        queue->async([s, &sent] {
            s->sendNext(1);
            sent = true;
        });
        return nullptr;
    });
    Recorder<int> r;
    auto d = r.subscribe(late.deliverOnMain());
    // Waits for the queued send, so the delivery is posted but not yet run when dispose is called.
    queue->sync([] {});
    ASSERT_TRUE(sent);
    d->dispose();
    // Runs the posted delivery after disposal; it must be dropped.
    MainLoop::shared().drain();
    EXPECT_TRUE(r.values().empty());
}

TEST(Scheduling, SubscribeOnRunsTheSubscriptionOnTheQueue) {
    auto queue = DispatchQueue::serial("signals.subscribe");
    std::atomic<bool> onQueue{false};
    // Records whether the subscription block runs on the queue.
    auto source = Signal<int>::create([&](const SubscriberPtr<int>& s) {
        onQueue = queue->isCurrent();
        s->sendNext(7);
        s->sendCompleted();
        return nullptr;
    });
    Recorder<int> r;
    r.subscribe(source.subscribeOn(queue));
    // An empty sync block waits until the queued subscription has run.
    queue->sync([] {});
    EXPECT_TRUE(onQueue);
    EXPECT_EQ(r.values(), std::vector<int>{7});
    EXPECT_TRUE(r.completed());
}
