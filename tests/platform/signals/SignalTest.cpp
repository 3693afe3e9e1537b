// Cold signals, subscribers and disposables: the subscription contract and lifetimes.

#include "Recorder.h"
#include "signals/Signal.h"
#include "signals/Subject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace zt;
using zt::test::Recorder;

namespace {

// Counts its live instances, to show what a subscription keeps alive.
struct Sentinel {
    // Increments the shared counter on construction and decrements it on destruction, so live
    // counts instances still held.
    explicit Sentinel(std::atomic<int>& live) : live(live) { ++live; }
    ~Sentinel() { --live; }
    std::atomic<int>& live;
};

}  // namespace

TEST(Signal, RunsItsBlockForEverySubscriptionAndStopsAtTheFirstTerminalEvent) {
    int subscriptions = 0;
    int disposals = 0;
    // Runs once per subscriber, and sends everything before it returns its disposable.
    auto signal = Signal<int>::create([&](const SubscriberPtr<int>& s) {
        ++subscriptions;
        s->sendNext(1);
        s->sendNext(2);
        s->sendCompleted();
        s->sendNext(3);                  // after completion: dropped
        s->sendError(Error("x", 1, ""));  // a second terminal event: dropped
        return Disposable::make([&] { ++disposals; });
    });
    Recorder<int> first, second;
    first.subscribe(signal);
    second.subscribe(signal);
    // The block ran for each subscriber; each one got its own run.
    EXPECT_EQ(subscriptions, 2);
    EXPECT_EQ(first.values(), (std::vector<int>{1, 2}));
    EXPECT_EQ(second.values(), (std::vector<int>{1, 2}));
    EXPECT_EQ(first.completions(), 1);
    EXPECT_FALSE(first.error());
    // The block's disposable runs when its subscription ends, even though it was returned late.
    EXPECT_EQ(disposals, 2);
}

TEST(Signal, AnErrorEndsTheSubscriptionWithoutCompletion) {
    Recorder<int> r;
    // error() makes a signal that ends with the given error during subscription.
    r.subscribe(Signal<int>::error(errorWithCode(-1000, "未知错误")));
    ASSERT_TRUE(r.error());
    EXPECT_EQ(r.error()->code(), -1000);
    EXPECT_EQ(r.error()->message(), "未知错误");
    EXPECT_FALSE(r.completed());
}

TEST(Signal, DisposalStopsDeliveryAndRunsTheDisposalActionOnce) {
    Subject<int> subject;
    int disposals = 0;
    auto signal = Signal<int>::create([&](const SubscriberPtr<int>& s) {
        auto inner = subject.signal().subscribeWith(s);
        return Disposable::make([&, inner] {
            ++disposals;
            inner->dispose();
        });
    });
    Recorder<int> r;
    auto d = r.subscribe(signal);
    subject.sendNext(1);
    d->dispose();
    // A second dispose changes nothing; disposals stays 1.
    d->dispose();
    subject.sendNext(2);
    // Sent after disposal: neither value 2 nor completion reaches r.
    subject.sendCompleted();
    EXPECT_EQ(r.values(), std::vector<int>{1});
    EXPECT_FALSE(r.ended());
    EXPECT_EQ(disposals, 1);
}

TEST(Signal, ACallbackMayDisposeItsOwnSubscription) {
    Subject<int> subject;
    std::vector<int> seen;
    DisposablePtr d;
    // d is assigned before any value is sent, so the callback can dispose through it.
    d = subject.signal().subscribe([&](int v) {
        seen.push_back(v);
        d->dispose();
    });
    // Value 2 comes after the callback disposed itself and must not reach it.
    subject.sendNext(1);
    subject.sendNext(2);
    EXPECT_EQ(seen, std::vector<int>{1});
}

TEST(Signal, DisposalFromAnotherThreadStopsDeliveryOnceItReturns) {
    std::atomic<bool> stop{false};
    std::atomic<int> received{0};
    std::atomic<bool> inCallback{false};
    std::atomic<bool> overlapped{false};
    std::thread sender;
    auto signal = Signal<int>::create([&](const SubscriberPtr<int>& s) {
        // The sender loops until stop, so values keep arriving while dispose runs on another
        // thread.
        sender = std::thread([s, &stop] {
            for (int i = 0; !stop.load(); ++i) s->sendNext(i);
            s->sendCompleted();
        });
        return nullptr;
    });
    auto d = signal.subscribe([&](int) {
        // exchange returns true if another call was already inside, which means two deliveries
        // overlapped.
        if (inCallback.exchange(true)) overlapped = true;
        std::this_thread::yield();
        ++received;
        inCallback = false;
    });
    while (received.load() < 100) std::this_thread::yield();
    std::thread disposer([&] { d->dispose(); });
    disposer.join();
    // dispose() waited for the delivery in flight: nothing is running and nothing more arrives.
    EXPECT_FALSE(inCallback.load());
    const int atDisposal = received.load();
    // Gives the sender time to try more sends; none may arrive after dispose returned.
    for (int i = 0; i < 1000; ++i) std::this_thread::yield();
    EXPECT_EQ(received.load(), atDisposal);
    EXPECT_FALSE(overlapped.load());
    // The sender keeps sending into the disposed subscriber until stop is set, and is joined
    // before the locals go away.
    stop = true;
    sender.join();
}

TEST(Signal, SendsFromSeveralThreadsAreDeliveredOneAtATime) {
    // Four threads send 500 values each during subscription; the subscriber must see 2000 calls
    // and never two at once.
    auto signal = Signal<int>::create([](const SubscriberPtr<int>& s) {
        std::vector<std::thread> senders;
        for (int t = 0; t < 4; ++t)
            senders.emplace_back([s] {
                for (int i = 0; i < 500; ++i) s->sendNext(i);
            });
        for (auto& t : senders) t.join();
        // Completion is sent after all joins, so it follows every value.
        s->sendCompleted();
        return nullptr;
    });
    std::atomic<bool> inside{false};
    bool overlapped = false;
    int count = 0;
    signal.subscribe([&](int) {
        if (inside.exchange(true)) overlapped = true;
        ++count;
        inside = false;
    });
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(count, 2000);
}

TEST(Signal, NothingOutlivesAFinishedSubscriptionOrAVanishedProducer) {
    std::atomic<int> live{0};
    {
        // Completed: the callbacks (and what they hold) are released at once.
        auto held = std::make_shared<Sentinel>(live);
        Signal<int>::just(1).map([](int v) { return v + 1; }).subscribe([held](int) {});
        held.reset();
        // live would still be 1 if the finished subscription kept the callback.
        EXPECT_EQ(live, 0);
    }
    {
        // Never ended, never disposed, but the subject goes away: the chain goes with it.
        auto subject = std::make_unique<Subject<int>>();
        auto held = std::make_shared<Sentinel>(live);
        auto d = subject->signal().filter([](int) { return true; }).map([](int v) { return v; }).subscribe([held](int) {});
        held.reset();
        // The chain is still subscribed, so the callback keeps the sentinel alive.
        EXPECT_EQ(live, 1);
        subject.reset();
        EXPECT_EQ(live, 0);
    }
}

TEST(Disposables, CompoundDisposesAllMembersOnceAndLateMembersAtOnce) {
    int a = 0, b = 0, c = 0;
    auto compound = std::make_shared<CompoundDisposable>();
    compound->add(Disposable::make([&] { ++a; }));
    auto removed = Disposable::make([&] { ++b; });
    compound->add(removed);
    // Removed before dispose, so its action never runs.
    compound->remove(removed);
    compound->dispose();
    compound->dispose();
    // Added after disposal, so it is disposed at once.
    compound->add(Disposable::make([&] { ++c; }));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 1);
    EXPECT_TRUE(compound->isDisposed());
}

TEST(Disposables, SerialDisposesWhatItReplacesAndWhatIsSetAfterDisposal) {
    int first = 0, second = 0, late = 0;
    SerialDisposable serial;
    serial.set(Disposable::make([&] { ++first; }));
    // Setting a new disposable disposes the one it replaces.
    serial.set(Disposable::make([&] { ++second; }));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    serial.dispose();
    EXPECT_EQ(second, 1);
    // Set after disposal, so it is disposed at once.
    serial.set(Disposable::make([&] { ++late; }));
    EXPECT_EQ(late, 1);
}

TEST(Disposables, ScopedDisposesWhenItGoesAway) {
    Subject<int> subject;
    Recorder<int> r;
    {
        ScopedDisposable scope;
        // += hands the subscription to the scope, which disposes it when the block ends.
        scope += r.subscribe(subject.signal());
        subject.sendNext(1);
    }
    subject.sendNext(2);
    EXPECT_EQ(r.values(), std::vector<int>{1});
}
