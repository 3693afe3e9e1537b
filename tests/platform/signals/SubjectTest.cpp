// Subjects: hot delivery, replay of the last value, ended subjects and unsubscription.

#include "Recorder.h"
#include "signals/Subject.h"

#include <gtest/gtest.h>

using namespace zt;
using zt::test::Recorder;

// The subject is hot: `late` misses 1, and the 3 sent after `sendCompleted` reaches no one, so
// neither recorder ever sees it.
TEST(Subject, SendsOnlyToThoseSubscribedAtTheTime) {
    Subject<int> subject;
    Recorder<int> early, late;
    early.subscribe(subject.signal());
    subject.sendNext(1);
    late.subscribe(subject.signal());
    subject.sendNext(2);
    subject.sendCompleted();
    subject.sendNext(3);
    EXPECT_EQ(early.values(), (std::vector<int>{1, 2}));
    EXPECT_EQ(late.values(), std::vector<int>{2});
    EXPECT_TRUE(early.completed());
    EXPECT_TRUE(late.completed());

    // A subscriber arriving after completion gets no values, only the completion, at once.
    Recorder<int> afterEnd;
    afterEnd.subscribe(subject.signal());
    EXPECT_TRUE(afterEnd.values().empty());
    EXPECT_TRUE(afterEnd.completed());
}

TEST(Subject, ErrorReachesPresentAndLaterSubscribers) {
    Subject<int> subject;
    Recorder<int> before, after;
    before.subscribe(subject.signal());
    // The error ends the subject, so `after`, subscribing later, still receives the same error,
    // just as with completion.
    subject.sendError(errorWithCode(-4000, "失败"));
    after.subscribe(subject.signal());
    EXPECT_EQ(before.error(), errorWithCode(-4000, "失败"));
    EXPECT_EQ(after.error(), errorWithCode(-4000, "失败"));
}

TEST(Subject, DisposedSubscribersAreRemoved) {
    Subject<int> subject;
    Recorder<int> kept, gone;
    kept.subscribe(subject.signal());
    // `gone` disposes its subscription before anything is sent, so 1 reaches `kept` alone.
    gone.subscribe(subject.signal())->dispose();
    subject.sendNext(1);
    EXPECT_EQ(kept.values(), std::vector<int>{1});
    EXPECT_TRUE(gone.values().empty());
}

TEST(Subject, ValuesSentFromACallbackKeepTheirOrder) {
    Subject<int> subject;
    std::vector<int> seen;
    // Sending 2 from inside the handler for 1 still yields 1, 2, 3: the nested value is seen
    // before the later 3.
    subject.signal().subscribe([&](int v) {
        seen.push_back(v);
        if (v == 1) subject.sendNext(2);
    });
    subject.sendNext(1);
    subject.sendNext(3);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

// Each new subscriber first receives the current value: `a` gets "first" then "second", while `b`
// gets only "second".
TEST(BehaviorSubject, ReplaysTheLastValueToEachNewSubscriber) {
    BehaviorSubject<std::string> subject("first");
    Recorder<std::string> a;
    a.subscribe(subject.signal());
    subject.sendNext("second");
    Recorder<std::string> b;
    b.subscribe(subject.signal());
    EXPECT_EQ(a.values(), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(b.values(), std::vector<std::string>{"second"});
    EXPECT_EQ(subject.value(), "second");

    // After completion, a newcomer receives the last value and then the completion.
    subject.sendCompleted();
    Recorder<std::string> c;
    c.subscribe(subject.signal());
    EXPECT_EQ(c.values(), std::vector<std::string>{"second"});
    EXPECT_TRUE(c.completed());
}

TEST(BehaviorSubject, WithoutInitialValueSendsNothingUntilTheFirst) {
    // With no initial value, `value()` tests false and subscribers get nothing until the first
    // `sendNext`.
    BehaviorSubject<int> subject;
    Recorder<int> r;
    r.subscribe(subject.signal());
    EXPECT_TRUE(r.values().empty());
    EXPECT_FALSE(subject.value());
    subject.sendNext(5);
    EXPECT_EQ(r.values(), std::vector<int>{5});
}
