// The worker pools' threads: background work runs on idle time, but a job kept waiting for it runs
// on at a low priority rather than starve, and the next job starts on idle time again; jobs take
// their turns: those ahead first, then one of each owner in turn.

#include "net/WorkerPool.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <future>

namespace zt::server {
namespace {

struct Scheduling {
    int policy;
    int niceness;
};

Scheduling ownScheduling() {
    return {sched_getscheduler(0), getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()))};
}

TEST(WorkerPool, BackgroundJobsStartOnIdleTimeAndOneKeptWaitingRunsOnRaised) {
    WorkerPool pool(1, WorkerPool::Priority::Background);
    std::promise<std::pair<Scheduling, Scheduling>> longJob;
    pool.post([&] {
        const Scheduling before = ownScheduling();
        // Waits to be raised, as a job would that the machine's other work kept from running.
        const auto end = std::chrono::steady_clock::now() + 20 * WorkerPool::kStarvedAfter;
        while (sched_getscheduler(0) == SCHED_IDLE && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        longJob.set_value({before, ownScheduling()});
    });
    const auto [before, after] = longJob.get_future().get();
    EXPECT_EQ(before.policy, SCHED_IDLE);
    EXPECT_EQ(after.policy, SCHED_OTHER);
    EXPECT_EQ(after.niceness, 10);

    std::promise<Scheduling> nextJob;
    pool.post([&] { nextJob.set_value(ownScheduling()); });
    EXPECT_EQ(nextJob.get_future().get().policy, SCHED_IDLE);
}

TEST(WorkerPool, NormalJobsRunInOrderAtTheServersOwnPriority) {
    WorkerPool pool(1);
    std::vector<int> order;
    std::promise<Scheduling> last;
    for (int i = 0; i < 3; ++i) pool.post([&order, i] { order.push_back(i); });
    pool.post([&] { last.set_value(ownScheduling()); });
    const Scheduling scheduling = last.get_future().get();
    EXPECT_EQ(scheduling.policy, SCHED_OTHER);
    EXPECT_EQ(scheduling.niceness, getpriority(PRIO_PROCESS, 0));  // as the process was started: `nice` may have raised it
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(WorkerPool, JobsAheadGoFirstAndOwnersTakeTurns) {
    WorkerPool pool(1);
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    pool.post([open] { open.wait(); });  // holds the worker while the queue fills
    std::vector<std::string> order;
    std::promise<void> finished;
    auto job = [&order](std::string name) { return [&order, name] { order.push_back(name); }; };
    for (int i = 1; i <= 4; ++i) pool.post(job("flood" + std::to_string(i)), {false, "flood"});
    pool.post(job("member"), {false, "member"});
    pool.post(job("keyed"), {true, {}});
    pool.post(job("stranger"), {false, "stranger"});
    pool.post(job("keyed2"), {true, {}});
    pool.post([&] { finished.set_value(); }, {false, "flood"});
    gate.set_value();
    finished.get_future().wait();
    EXPECT_EQ(order, (std::vector<std::string>{"keyed", "keyed2", "flood1", "member", "stranger", "flood2", "flood3", "flood4"}));
}

}  // namespace
}  // namespace zt::server
