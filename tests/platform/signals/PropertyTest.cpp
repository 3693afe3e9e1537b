// Observable properties and the signals around them: observation with and without the current
// value, binding, callbacks, notifications and asynchronous requests.

#include "Recorder.h"
#include "foundation/Observable.h"
#include "signals/AsyncSignal.h"
#include "signals/CallbackSignal.h"
#include "signals/NotificationSignal.h"
#include "signals/PropertySignals.h"

#include <gtest/gtest.h>

#include <thread>

using namespace zt;
using zt::test::Recorder;

TEST(Observable, NotifiesEverySetUntilTheObserverIsRemoved) {
    Observable<std::string> name("a");
    std::vector<std::string> seen, seenWithCurrent;
    // observe returns an id for removeObserver; without the second argument the current value is
    // not sent on registration.
    auto id = name.observe([&](const std::string& v) { seen.push_back(v); });
    // Passing true sends the current value "a" right away; this observer is never removed, so it
    // also sees "c".
    name.observe([&](const std::string& v) { seenWithCurrent.push_back(v); }, true);
    name.set("b");
    // set notifies even when the value is unchanged.
    name.set("b");  // the same value notifies again
    name.removeObserver(id);
    name.set("c");
    EXPECT_EQ(seen, (std::vector<std::string>{"b", "b"}));
    EXPECT_EQ(seenWithCurrent, (std::vector<std::string>{"a", "b", "b", "c"}));
    EXPECT_EQ(name.value(), "c");
}

TEST(Observable, ConcurrentSetsLeaveEveryObserverOnTheStoredValue) {
    Observable<int> number(0);
    std::mutex mutex;
    int last = -1;
    // The observer is called from the setter threads, so its shared state is guarded by the mutex.
    number.observe([&](int v) {
        std::lock_guard lock(mutex);
        last = v;
    });
    std::vector<std::thread> setters;
    for (int t = 0; t < 4; ++t)
        setters.emplace_back([&, t] {
            // Each thread sets its own values, t*1000+i; thread 2's last is 2499.
            for (int i = 0; i < 500; ++i) number.set(t * 1000 + i);
        });
    for (auto& t : setters) t.join();
    // However the sets interleave, the last notification must carry the value that was stored
    // last.
    EXPECT_EQ(last, number.value());
}

TEST(PropertySignals, ObserveWithAndWithoutTheCurrentValue) {
    // Held by unique_ptr so the test can destroy the property and see its signals complete.
    auto count = std::make_unique<Observable<int>>(1);
    Recorder<int> values, changes, first;
    values.subscribe(observeValues(*count));
    // observeValues sends the current value during subscription, and take(1) completes on it.
    first.subscribe(observeValues(*count).take(1));  // ends inside the delivery of the current value
    // observeChanges skips the current value 1 and starts with the next set.
    auto d = changes.subscribe(observeChanges(*count));
    count->set(2);
    d->dispose();
    // After d is disposed, only values still records 3.
    count->set(3);
    EXPECT_EQ(values.values(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(changes.values(), std::vector<int>{2});
    EXPECT_EQ(first.values(), std::vector<int>{1});
    EXPECT_EQ(first.completions(), 1);
    EXPECT_FALSE(values.completed());
    // values completes; changes was disposed earlier, so it sees no completion.
    count.reset();  // the property goes away: its signals complete
    EXPECT_TRUE(values.completed());
    EXPECT_FALSE(changes.completed());  // disposed before
}

TEST(PropertySignals, BindingSetsThePropertyFromASignal) {
    Observable<int> target(0);
    Subject<int> source;
    // The map runs on each source value before it is set: 4 becomes 8.
    auto binding = bindProperty(target, source.signal().map([](int v) { return v * 2; }));
    source.sendNext(4);
    EXPECT_EQ(target.value(), 8);
    // After dispose, source values no longer change the target.
    binding->dispose();
    source.sendNext(5);
    EXPECT_EQ(target.value(), 8);

    // A binding outliving its property sets nothing and holds nothing.
    auto gone = std::make_unique<Observable<int>>(0);
    // The binding's disposable is dropped; the send after the property is destroyed must not touch
    // it.
    bindProperty(*gone, source.signal());
    gone.reset();
    source.sendNext(6);
}

TEST(CallbackSignals, EachCallSendsItsArguments) {
    Recorder<std::tuple<int, std::string>> selections;
    Recorder<Unit> taps;
    // Keeps the callback beyond the CallbackSignal's lifetime.
    std::function<void(int, std::string)> delegateCallback;
    {
        CallbackSignal<int, std::string> didSelect;
        CallbackSignal<> didTap;
        selections.subscribe(didSelect.signal());
        taps.subscribe(didTap.signal());
        // Calling the CallbackSignal directly sends its arguments as one tuple.
        didSelect(1, "一");
        // callback() gives a std::function that sends the same way.
        delegateCallback = didSelect.callback();
        delegateCallback(2, "二");
        // A CallbackSignal with no types sends one Unit per call.
        didTap();
    }
    // Once the CallbackSignal is destroyed its signal completes, and the held callback sends
    // nothing.
    delegateCallback(3, "三");  // the owner is gone: nothing happens
    using T = std::tuple<int, std::string>;
    EXPECT_EQ(selections.values(), (std::vector<T>{{1, "一"}, {2, "二"}}));
    EXPECT_EQ(taps.values().size(), 1u);
    EXPECT_TRUE(selections.completed());
}

TEST(NotificationSignals, SendsMatchingNotificationsUntilDisposed) {
    NotificationCenter center;
    int sender = 0;
    Recorder<Notification> any, fromSender;
    // nullptr as sender matches posts from any sender; d keeps this subscription so it can be
    // disposed.
    auto d = any.subscribe(notificationSignal("refreshTimeIntervalChanged", nullptr, center));
    // A sender pointer matches only posts made with that pointer.
    fromSender.subscribe(notificationSignal("refreshTimeIntervalChanged", &sender, center));
    center.post("refreshTimeIntervalChanged", nullptr, Value{{"interval", 5}});
    center.post("refreshTimeIntervalChanged", &sender);
    // A different name reaches neither recorder.
    center.post("otherName");
    d->dispose();
    // any is disposed by now, and fromSender does not match because no sender was given.
    center.post("refreshTimeIntervalChanged");
    ASSERT_EQ(any.values().size(), 2u);
    // The userInfo of the first post is carried in its Notification.
    EXPECT_EQ(any.values()[0].userInfo["interval"], 5);
    EXPECT_EQ(fromSender.values().size(), 1u);
}

TEST(AsyncSignals, EachSubscriptionRunsTheRequestOnce) {
    int started = 0;
    std::function<void(std::string)> reply;
    // The block runs once per subscription; reply keeps the completion so the test finishes the
    // request later.
    auto request = asyncSignal<std::string>([&](Completion<std::string> done) {
        ++started;
        reply = [done](std::string body) { done.succeed(body); };
    });
    Recorder<std::string> r;
    r.subscribe(request);
    EXPECT_EQ(started, 1);
    reply("body");
    // A second succeed after the first is ignored.
    reply("again");  // only the first completion counts
    EXPECT_EQ(r.values(), std::vector<std::string>{"body"});
    EXPECT_TRUE(r.completed());

    // A block that fails during subscription ends the signal with that error.
    auto failing = asyncSignal<std::string>([](Completion<std::string> done) { done.fail(errorWithCode(-1000, "未知错误")); });
    Recorder<std::string> f;
    f.subscribe(failing);
    EXPECT_EQ(f.error(), errorWithCode(-1000, "未知错误"));
}

TEST(AsyncSignals, DisposalCancelsARunningRequestAndDropsItsLateReply) {
    int cancels = 0;
    std::function<void()> reply;
    // Returning a function supplies the cancel action, run when the subscription is disposed
    // before the request finishes.
    auto request = asyncSignal<int>([&](Completion<int> done) -> std::function<void()> {
        reply = [done] { done.succeed(1); };
        return [&] { ++cancels; };
    });
    Recorder<int> r;
    r.subscribe(request)->dispose();
    // The reply after dispose is not delivered.
    reply();
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(r.values().empty());

    // A finished request is not cancelled when its subscription ends.
    Recorder<int> done;
    done.subscribe(request);
    // This second subscription ran the block again, so reply now holds its new completion; the
    // request finishes, and the end of the subscription does not cancel it.
    reply();
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(done.values(), std::vector<int>{1});
    // Clears the stored function and what it captures.
    reply = nullptr;
}
