// Operators: ordering of values, and how completion and errors pass through each of them.

#include "Recorder.h"
#include "signals/Signal.h"
#include "signals/Subject.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zt;
using zt::test::Recorder;

namespace {

// Shared error for the failure cases; tests compare the recorded error to it.
const Error kFailure = errorWithCode(-1000, "未知错误");

// A cold signal that records whether it is subscribed, for showing what operators dispose.
struct Probe {
    // Driven by the test; each subscription to signal() forwards it.
    Subject<int> subject;
    // Incremented each time the block runs, so a test can show that an operator never subscribed
    // this source.
    int subscriptions = 0;
    // Incremented once per torn-down subscription, showing which upstream an operator disposed
    // when it ended.
    int disposals = 0;
    // Each subscribe runs the block again, so every subscriber gets its own forward to the subject
    // and its own disposal.
    Signal<int> signal() {
        return Signal<int>::create([this](const SubscriberPtr<int>& s) {
            ++subscriptions;
            auto inner = subject.signal().subscribeWith(s);
            return Disposable::make([this, inner] {
                ++disposals;
                inner->dispose();
            });
        });
    }
};

struct UnaryCase {
    const char* name;
    // Builds the operator chain on top of the source signal it is given.
    std::function<Signal<int>(Signal<int>)> apply;
    std::vector<int> expected;  // for the input 1, 2, 3, 4
};

}  // namespace

// Each case runs twice over the inputs 1 to 4, ending once with completion and once with kFailure;
// values must match in both rounds, so an error never drops what was sent before it.
TEST(Operators, UnaryOperatorsKeepOrderAndPassOnCompletionAndErrors) {
    // Shared across all cases and both rounds; only the doNext and doEnded cases write into it.
    std::vector<int> sideEffects;
    const std::vector<UnaryCase> cases = {
        {"map", [](Signal<int> s) { return s.map([](int v) { return v * 10; }); }, {10, 20, 30, 40}},
        {"filter", [](Signal<int> s) { return s.filter([](int v) { return v % 2 == 0; }); }, {2, 4}},
        {"skip", [](Signal<int> s) { return s.skip(3); }, {4}},
        {"skip past end", [](Signal<int> s) { return s.skip(9); }, {}},
        {"take more than sent", [](Signal<int> s) { return s.take(9); }, {1, 2, 3, 4}},
        {"doNext", [&](Signal<int> s) { return s.doNext([&](int v) { sideEffects.push_back(v); }); }, {1, 2, 3, 4}},
        {"doEnded", [&](Signal<int> s) { return s.doEnded([&] { sideEffects.push_back(0); }); }, {1, 2, 3, 4}},
        {"flattenMap", [](Signal<int> s) { return s.flattenMap([](int v) { return Signal<int>::just(-v); }); }, {-1, -2, -3, -4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool failing : {false, true}) {
            // A fresh source and recorder each round, so an end from the previous round does not
            // carry over.
            Subject<int> source;
            Recorder<int> r;
            r.subscribe(c.apply(source.signal()));
            for (int v : {1, 2, 3, 4}) source.sendNext(v);
            // Nothing may end before the source does, including "skip past end" and "take more
            // than sent".
            EXPECT_FALSE(r.ended());
            if (failing) {
                source.sendError(kFailure);
                EXPECT_EQ(r.error(), kFailure);
                EXPECT_FALSE(r.completed());
            } else {
                source.sendCompleted();
                // Exactly one completion: an operator must not forward it twice.
                EXPECT_EQ(r.completions(), 1);
                EXPECT_FALSE(r.error());
            }
            EXPECT_EQ(r.values(), c.expected);
        }
    }
    // doNext's values, then doEnded's mark once for the completion and once for the error.
    EXPECT_EQ(sideEffects, (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4, 0, 0}));
}

TEST(Operators, DoEndedRunsBeforeTheEndIsPassedOnAndNotOnDisposal) {
    Subject<int> source;
    Recorder<int> r;
    bool endedFirst = false;
    // endedFirst is true only if the recorder had not yet seen the end when the block ran.
    r.subscribe(source.signal().doEnded([&] { endedFirst = !r.ended(); }));
    source.sendCompleted();
    EXPECT_TRUE(endedFirst);
    EXPECT_TRUE(r.completed());

    Probe probe;
    int runs = 0;
    // Disposed before any end: the doEnded block must not run, and the source's subscription is
    // torn down once.
    auto subscription = probe.signal().doEnded([&] { ++runs; }).subscribe([](int) {});
    subscription->dispose();
    probe.subject.sendCompleted();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(probe.disposals, 1);
}

TEST(Operators, TakeCompletesAfterItsCountAndDisposesTheSource) {
    Probe probe;
    Recorder<int> r;
    // take(2): the third value is dropped, completion follows the second value, and the probe is
    // disposed then.
    r.subscribe(probe.signal().take(2));
    probe.subject.sendNext(1);
    probe.subject.sendNext(2);
    probe.subject.sendNext(3);
    EXPECT_EQ(r.values(), (std::vector<int>{1, 2}));
    EXPECT_EQ(r.completions(), 1);
    EXPECT_EQ(probe.disposals, 1);

    Recorder<int> none;
    // take(0) completes at once; subscriptions stays at 1 from the earlier take(2), so the probe's
    // block did not run again.
    none.subscribe(probe.signal().take(0));
    EXPECT_TRUE(none.completed());
    EXPECT_EQ(probe.subscriptions, 1);  // take(0) never subscribed
}

TEST(Operators, TakeUntilStopsOnTheTriggersValueOrCompletionButNotItsError) {
    struct Case {
        const char* name;
        std::function<void(Subject<Unit>&)> fire;
        bool stops;
    };
    // A trigger's value or completion ends the output with completion; its error is ignored and
    // the source runs on.
    const std::vector<Case> cases = {
        {"value", [](Subject<Unit>& t) { t.sendNext(Unit{}); }, true},
        {"completion", [](Subject<Unit>& t) { t.sendCompleted(); }, true},
        {"error", [](Subject<Unit>& t) { t.sendError(kFailure); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Probe probe;
        Subject<Unit> trigger;
        Recorder<int> r;
        r.subscribe(probe.signal().takeUntil(trigger.signal()));
        probe.subject.sendNext(1);
        c.fire(trigger);
        probe.subject.sendNext(2);
        EXPECT_EQ(r.completed(), c.stops);
        EXPECT_FALSE(r.error());
        // When stopped, the source subscription is disposed once; when the trigger errors it stays
        // open and 2 arrives.
        EXPECT_EQ(probe.disposals, c.stops ? 1 : 0);
        EXPECT_EQ(r.values(), (c.stops ? std::vector<int>{1} : std::vector<int>{1, 2}));
    }
}

TEST(Operators, TakeUntilEndsWithTheSourceAndReleasesTheTrigger) {
    Subject<int> source;
    Probe trigger;
    Recorder<int> r;
    r.subscribe(source.signal().takeUntil(trigger.signal()));
    // The source's error ends the output and disposes the trigger's subscription.
    source.sendError(kFailure);
    EXPECT_EQ(r.error(), kFailure);
    EXPECT_EQ(trigger.disposals, 1);

    // A trigger that fires at once: the source is never subscribed.
    Probe unused;
    Recorder<int> r2;
    // just(0) sends during subscription to the trigger, so takeUntil completes before it would
    // subscribe the source.
    r2.subscribe(unused.signal().takeUntil(Signal<int>::just(0)));
    EXPECT_TRUE(r2.completed());
    EXPECT_EQ(unused.subscriptions, 0);
}

TEST(Operators, FlattenMapInterleavesInnerSignalsAndCompletesAfterAllOfThem) {
    Subject<int> outer;
    std::vector<std::unique_ptr<Subject<std::string>>> inners;
    Recorder<std::string> r;
    // Each outer value creates a new inner subject; the inners are subscribed at once and run side
    // by side.
    r.subscribe(outer.signal().flattenMap([&](int) {
        inners.push_back(std::make_unique<Subject<std::string>>());
        return inners.back()->signal();
    }));
    outer.sendNext(1);
    outer.sendNext(2);
    // Inner values pass on in the order they are sent, not grouped by inner.
    inners[1]->sendNext("b1");
    inners[0]->sendNext("a1");
    inners[1]->sendNext("b2");
    outer.sendCompleted();
    inners[0]->sendCompleted();
    // The outer and the first inner have completed, but the output waits for every inner.
    EXPECT_FALSE(r.completed());  // the second inner still runs
    inners[1]->sendNext("b3");
    inners[1]->sendCompleted();
    EXPECT_EQ(r.values(), (std::vector<std::string>{"b1", "a1", "b2", "b3"}));
    EXPECT_EQ(r.completions(), 1);
}

TEST(Operators, FlattenMapEndsOnAnInnerErrorAndDisposesTheRest) {
    Probe outer;
    Probe inner;
    Recorder<int> r;
    r.subscribe(outer.signal().flattenMap([&](int v) {
        // Value 1 maps to the probe, which stays open; value 2 maps to a signal that errors at
        // once.
        return v == 1 ? inner.signal() : Signal<int>::error(kFailure);
    }));
    outer.subject.sendNext(1);
    outer.subject.sendNext(2);
    EXPECT_EQ(r.error(), kFailure);
    // The inner error disposes both the outer source and the still running inner.
    EXPECT_EQ(outer.disposals, 1);
    EXPECT_EQ(inner.disposals, 1);
}

TEST(Operators, MergeSendsInArrivalOrderAndCompletesWhenAllHave) {
    Subject<int> a, b;
    Recorder<int> r;
    r.subscribe(merge(a.signal(), b.signal()));
    a.sendNext(1);
    b.sendNext(2);
    a.sendNext(3);
    a.sendCompleted();
    b.sendNext(4);
    // a has completed and b has not: merge completes only once both have.
    EXPECT_FALSE(r.completed());
    b.sendCompleted();
    EXPECT_EQ(r.values(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(r.completions(), 1);

    Recorder<int> empty;
    // Merging no signals completes at once.
    empty.subscribe(merge(std::vector<Signal<int>>{}));
    EXPECT_TRUE(empty.completed());
}

TEST(Operators, MergeEndsOnTheFirstErrorAndDisposesTheOthers) {
    Probe a;
    Subject<int> b;
    Recorder<int> r;
    r.subscribe(merge(a.signal(), b.signal()));
    // b's error ends the output; the later value from a is not delivered and a is disposed.
    b.sendError(kFailure);
    a.subject.sendNext(1);
    EXPECT_EQ(r.error(), kFailure);
    EXPECT_TRUE(r.values().empty());
    EXPECT_EQ(a.disposals, 1);
}

TEST(Operators, CombineLatestWaitsForEverySourceThenSendsOnEachValue) {
    Subject<int> numbers;
    Subject<std::string> names;
    Recorder<std::tuple<int, std::string>> r;
    r.subscribe(combineLatest(numbers.signal(), names.signal()));
    numbers.sendNext(1);
    numbers.sendNext(2);
    // No tuple until every source has sent at least once; the earlier 1 is already replaced by 2.
    EXPECT_TRUE(r.values().empty());
    names.sendNext("a");
    numbers.sendNext(3);
    numbers.sendCompleted();
    // numbers has completed, but a new names value can still pair with the last number, 3.
    EXPECT_FALSE(r.completed());  // names may still change
    names.sendNext("b");
    names.sendCompleted();
    using T = std::tuple<int, std::string>;
    // The first tuple pairs the latest number 2 with "a"; after that each value from either side
    // sends a new tuple.
    EXPECT_EQ(r.values(), (std::vector<T>{{2, "a"}, {3, "a"}, {3, "b"}}));
    EXPECT_EQ(r.completions(), 1);
}

TEST(Operators, CombineLatestCompletionAndErrorRules) {
    {
        // A source that completes without a value: no combination can come, so it completes.
        Subject<int> a, b;
        Recorder<std::tuple<int, int>> r;
        r.subscribe(combineLatest(a.signal(), b.signal()));
        a.sendNext(1);
        // b completes without ever sending, so no tuple can come and the output completes.
        b.sendCompleted();
        EXPECT_TRUE(r.completed());
    }
    {
        Probe a;
        Subject<int> b;
        Recorder<std::tuple<int, int>> r;
        r.subscribe(combineLatest(a.signal(), b.signal()));
        a.subject.sendNext(1);
        // b's error ends the output and disposes a.
        b.sendError(kFailure);
        EXPECT_EQ(r.error(), kFailure);
        EXPECT_EQ(a.disposals, 1);
    }
}
