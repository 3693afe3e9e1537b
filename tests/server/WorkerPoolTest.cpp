// The worker pools' threads: background work runs on idle time, but a job kept waiting for it runs
// on at a low priority rather than starve, and the next job starts on idle time again; jobs take
// their turns: one of each lane in turn (a lane ahead first when work comes to it), and inside a
// lane one of each owner in turn, a bounded number of turns however many owners come.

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

// The jobs are posted while the pool's one worker is held, then run; the order they ran in.
std::vector<std::string> orderOf(const std::vector<std::pair<std::string, WorkTurn>>& posts) {
    WorkerPool pool(1);
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    pool.post([open] { open.wait(); });
    std::vector<std::string> order;
    std::promise<void> finished;
    for (const auto& [name, turn] : posts) {
        pool.post(
            [&, name = name] {
                order.push_back(name);
                if (order.size() == posts.size()) finished.set_value();
            },
            turn);
    }
    gate.set_value();
    finished.get_future().wait();
    return order;
}

TEST(WorkerPool, LanesTakeTurnsAndInsideEachLaneItsOwners) {
    const WorkTurn flood{"names", "flood"}, member{"names", "member"}, keyedA{"keyed", "a", true}, keyedB{"keyed", "b", true},
        form{"forms", "13700137000"};
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, WorkTurn>> posts;
        std::vector<std::string> order;
    } cases[] = {
        {"one owner's flood holds up another owner by one job",
         {{"flood1", flood}, {"flood2", flood}, {"flood3", flood}, {"member", member}},
         {"flood1", "member", "flood2", "flood3"}},
        {"a lane ahead goes first, then takes its turn with the others",
         {{"flood1", flood}, {"flood2", flood}, {"a1", keyedA}, {"a2", keyedA}, {"a3", keyedA}},
         {"a1", "flood1", "a2", "flood2", "a3"}},
        {"one account's keyed flood holds up another keyed account, a name and a form by a turn",
         {{"a1", keyedA}, {"a2", keyedA}, {"a3", keyedA}, {"b", keyedB}, {"member", member}, {"form", form}},
         {"a1", "member", "form", "b", "a2", "a3"}},
        {"without a turn, in the order posted", {{"1", {}}, {"2", {}}, {"3", {}}}, {"1", "2", "3"}},
    };
    for (const auto& each : cases) EXPECT_EQ(orderOf(each.posts), each.order) << each.what;
}

// However many owners a flood brings, the turns stay bounded; every job still runs.
TEST(WorkerPool, PastItsOwnTurnsALanesOwnersShareABoundedNumber) {
    WorkerPool pool(1);
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    pool.post([open] { open.wait(); });
    const int owners = static_cast<int>(WorkerPool::kOwnTurns + 20 * WorkerPool::kSharedTurns);
    int ran = 0;
    std::promise<void> finished;
    for (int i = 0; i < owners; ++i) {
        pool.post(
            [&] {
                if (++ran == owners) finished.set_value();
            },
            {"names", "made-up-" + std::to_string(i)});
    }
    EXPECT_LE(pool.turnsWaiting(), WorkerPool::kOwnTurns + WorkerPool::kSharedTurns);
    EXPECT_GT(pool.turnsWaiting(), WorkerPool::kOwnTurns) << "past the bound owners share turns, they are not dropped";
    gate.set_value();
    finished.get_future().wait();
}

}  // namespace
}  // namespace zt::server
