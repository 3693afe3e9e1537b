// The queue of signals that run one after another, and dropAll(): what waits is ended at once, and
// what runs no longer holds the queue, without two pieces of work ever running together after.

#include "Recorder.h"
#include "foundation/MainLoop.h"
#include "signals/SignalQueue.h"
#include "signals/Subject.h"

#include <gtest/gtest.h>

using namespace zt;
using zt::test::Recorder;

namespace {

// Work that stays open until the test ends it; counts how many pieces run at once.
struct Works {
    std::vector<Subject<int>> runs;
    int running = 0, mostAtOnce = 0;

    std::function<Signal<int>()> work() {
        return [this] {
            runs.emplace_back();
            auto run = runs.back();
            ++running;
            mostAtOnce = std::max(mostAtOnce, running);
            return Signal<int>::create([this, run](const SubscriberPtr<int>& s) {
                return run.signal().subscribe([s](int v) { s->sendNext(v); },
                                              [this, s](const Error& e) {
                                                  --running;
                                                  s->sendError(e);
                                              },
                                              [this, s] {
                                                  --running;
                                                  s->sendCompleted();
                                              });
            });
        };
    }
};

TEST(SignalQueue, RunsOneAtATimeInOrder) {
    SignalQueue queue;
    Works works;
    Recorder<int> first, second;
    first.subscribe(queue.enqueue<int>(works.work()));
    second.subscribe(queue.enqueue<int>(works.work()));
    MainLoop::shared().drain();
    ASSERT_EQ(works.runs.size(), 1u) << "the second waits";
    works.runs[0].sendNext(1);
    works.runs[0].sendCompleted();
    MainLoop::shared().drain();
    ASSERT_EQ(works.runs.size(), 2u);
    works.runs[1].sendCompleted();
    MainLoop::shared().drain();
    EXPECT_EQ(first.values(), std::vector<int>{1});
    EXPECT_TRUE(first.completed() && second.completed());
    EXPECT_EQ(works.mostAtOnce, 1);
    EXPECT_TRUE(queue.isIdle());
}

TEST(SignalQueue, DropAllEndsTheWaitingAtOnceAndLetsTheNextStartWithoutTheRunningOne) {
    SignalQueue queue;
    Works works;
    const Error refused("test", 7, "refused");
    Recorder<int> running, waitingWithError, waitingWithout, next, afterNext;
    running.subscribe(queue.enqueue<int>(works.work(), refused));
    waitingWithError.subscribe(queue.enqueue<int>(works.work(), refused));
    waitingWithout.subscribe(queue.enqueue<int>(works.work()));
    MainLoop::shared().drain();
    ASSERT_EQ(works.runs.size(), 1u);

    queue.dropAll();
    ASSERT_TRUE(waitingWithError.error());
    EXPECT_EQ(waitingWithError.error()->code(), 7);
    EXPECT_TRUE(waitingWithout.completed());
    EXPECT_TRUE(waitingWithout.values().empty());
    EXPECT_FALSE(running.ended()) << "what runs runs on";

    // Asked for after the drop: starts at once, the running one still open.
    next.subscribe(queue.enqueue<int>(works.work()));
    afterNext.subscribe(queue.enqueue<int>(works.work()));
    MainLoop::shared().drain();
    ASSERT_EQ(works.runs.size(), 2u) << "the dropped never start; the next one does";

    // The let-go work ends: it is heard, and starts nothing beside the next one.
    works.runs[0].sendNext(5);
    works.runs[0].sendCompleted();
    MainLoop::shared().drain();
    EXPECT_EQ(running.values(), std::vector<int>{5});
    EXPECT_TRUE(running.completed());
    EXPECT_EQ(works.runs.size(), 2u) << "the one after the next waits for the next";

    works.runs[1].sendCompleted();
    MainLoop::shared().drain();
    ASSERT_EQ(works.runs.size(), 3u);
    works.runs[2].sendCompleted();
    MainLoop::shared().drain();
    EXPECT_TRUE(next.completed() && afterNext.completed());
    EXPECT_LE(works.mostAtOnce, 2) << "only the let-go work ran beside another";
    EXPECT_TRUE(queue.isIdle());

    // A drop with nothing queued changes nothing.
    queue.dropAll();
    Recorder<int> later;
    later.subscribe(queue.enqueue<int>(works.work()));
    MainLoop::shared().drain();
    ASSERT_EQ(works.runs.size(), 4u);
    works.runs[3].sendCompleted();
    MainLoop::shared().drain();
    EXPECT_TRUE(later.completed());
}

}  // namespace
