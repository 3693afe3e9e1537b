/*
 * Checks NotificationCenter's delivery rules. Observers are registered by name and optionally by
 * sender, and they are called synchronously on the posting thread in the order they were added.
 * Removing an observer, even from inside a call or from another thread, stops further calls. A
 * removal from another thread waits until a running call of that observer returns. The last test
 * mixes adding, removing and posting on several threads at once.
 */
#include "foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

using namespace zt;

TEST(NotificationCenter, SenderFilterSelectsByIdentity) {
    NotificationCenter center;
    int lookupA = 0, lookupB = 0;
    std::vector<std::string> anySender, onlyA;
    // A null sender filter takes notifications from every sender, including posts with no sender.
    center.addObserver("didGot", nullptr, [&](const Notification& n) {
        anySender.push_back(n.userInfo.value("host", ""));
    });
    // The sender filter compares addresses only; lookupA and lookupB are ints used just for their
    // identity.
    center.addObserver("didGot", &lookupA, [&](const Notification& n) {
        EXPECT_EQ(n.sender, &lookupA);
        onlyA.push_back(n.userInfo.value("host", ""));
    });
    // The two-argument form observes a name with no sender filter.
    center.addObserver("other", [&](const Notification&) { ADD_FAILURE() << "wrong name delivered"; });

    center.post("didGot", &lookupA, Value{{"host", "a"}});
    center.post("didGot", &lookupB, Value{{"host", "b"}});
    center.post("didGot", nullptr, Value{{"host", "none"}});

    EXPECT_EQ(anySender, (std::vector<std::string>{"a", "b", "none"}));
    EXPECT_EQ(onlyA, (std::vector<std::string>{"a"}));
}

TEST(NotificationCenter, ObserversRunOnThePostingThreadInOrderAdded) {
    NotificationCenter center;
    std::vector<int> order;
    std::thread::id ranOn;
    center.addObserver("n", [&](const Notification&) { order.push_back(1); ranOn = std::this_thread::get_id(); });
    center.addObserver("n", [&](const Notification&) { order.push_back(2); });
    // Posting from another thread shows that the call runs on the poster's thread and is not
    // queued for the test's thread.
    std::thread poster([&] { center.post("n"); });
    auto posterId = poster.get_id();
    poster.join();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(ranOn, posterId);
}

TEST(NotificationCenter, RemovedObserverIsNotCalledAgain) {
    NotificationCenter center;
    int calls = 0;
    auto id = center.addObserver("n", [&](const Notification&) { ++calls; });
    center.post("n");
    center.removeObserver(id);
    center.removeObserver(id);  // twice is harmless
    center.post("n");
    EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, ObserverMayRemoveItselfAndOthersWhileBeingCalled) {
    NotificationCenter center;
    int selfCalls = 0, laterCalls = 0;
    NotificationCenter::ObserverId self = 0, later = 0;
    // self is assigned addObserver's result before any post, so the lambda reads the right id
    // through its reference capture.
    self = center.addObserver("n", [&](const Notification&) {
        ++selfCalls;
        center.removeObserver(self);
        center.removeObserver(later);
        // Adding during a post is allowed too; the new observer sees the next post only.
        center.addObserver("n", [&](const Notification&) { ++laterCalls; });
    });
    // Added after self, so in the first post its turn comes second, and by then it has already
    // been removed.
    later = center.addObserver("n", [&](const Notification&) { ADD_FAILURE() << "removed earlier in this post"; });
    center.post("n");
    EXPECT_EQ(selfCalls, 1);
    // The observer added during the post is not called in that same post.
    EXPECT_EQ(laterCalls, 0);
    center.post("n");
    // self removed itself, so only the observer added during the first post runs.
    EXPECT_EQ(selfCalls, 1);
    EXPECT_EQ(laterCalls, 1);
}

TEST(NotificationCenter, RemovalFromAnotherThreadWaitsForARunningCall) {
    NotificationCenter center;
    std::promise<void> entered, release;
    auto releasedFuture = release.get_future().share();
    std::atomic<bool> callFinished{false};
    auto id = center.addObserver("n", [&](const Notification&) {
        entered.set_value();
        releasedFuture.wait();
        callFinished = true;
    });
    std::thread poster([&] { center.post("n"); });
    // Waits until the observer is inside its call, so the removal below overlaps a running call.
    entered.get_future().wait();

    std::atomic<bool> removed{false};
    std::thread remover([&] {
        center.removeObserver(id);
        // The observer's owner may be destroyed now: its call must be over.
        EXPECT_TRUE(callFinished.load());
        removed = true;
    });
    // The sleep gives a removal that did not wait time to finish; it can catch that case but
    // cannot prove the waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(removed.load());  // still waiting for the running call
    release.set_value();
    remover.join();
    poster.join();
    EXPECT_TRUE(removed.load());
}

TEST(NotificationCenter, ConcurrentPostsAndRemovalsStayConsistent) {
    NotificationCenter center;
    std::atomic<int> calls{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&] {
            while (!stop) center.post("n", nullptr, Value{{"k", 1}});
        });
    for (int i = 0; i < 300; ++i) {
        // Each observer is removed right after it is added, and posts on other threads may or may
        // not reach it in between.
        auto id = center.addObserver("n", [&](const Notification& n) { calls += n.userInfo["k"].get<int>(); });
        center.removeObserver(id);
    }
    stop = true;
    for (auto& p : posters) p.join();
    // Once the posters have joined, no post is running, so one more post leaves the count
    // unchanged only if every observer was removed.
    int settled = calls;
    center.post("n");
    EXPECT_EQ(calls.load(), settled);  // nothing left observing
}
