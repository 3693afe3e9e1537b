// The worker pools' threads: background work runs on idle time, but a job kept waiting for it runs
// on at a low priority rather than starve, and the next job starts on idle time again; jobs take
// their turns: one of each lane in turn (a lane ahead first when work comes to it), inside a lane
// one of each wide prefix in turn, inside that one of each network, inside a network one of each
// client address, and inside a client one of each owner, a bounded number of turns however many
// wide prefixes, networks, clients or owners come; an owner whose jobs take one turn waits in one,
// from whatever network it comes; a turn costs what its job took, so a client whose jobs cost many
// turns waits as many behind its own work, however its jobs come.

#include "net/ClientNetwork.h"
#include "net/WorkerPool.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <future>
#include <string>
#include <utility>
#include <vector>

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

    // The next job is on idle time again, unless it was itself kept waiting long enough to be
    // raised (a machine busy with other work can keep an idle-time thread from its first step).
    std::promise<std::pair<Scheduling, std::chrono::steady_clock::time_point>> nextJob;
    const auto posted = std::chrono::steady_clock::now();
    pool.post([&] { nextJob.set_value({ownScheduling(), std::chrono::steady_clock::now()}); });
    const auto [next, started] = nextJob.get_future().get();
    if (started - posted < WorkerPool::kStarvedAfter) {
        EXPECT_EQ(next.policy, SCHED_IDLE);
    }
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

// A pool of one worker that a first job holds until `release`, so that the jobs posted meanwhile
// wait in their turns. The first job is in the worker's hand, no longer in a lane, once made.
class HeldPool {
public:
    HeldPool() {
        std::promise<void> running;
        pool.post([&running, open = open_] {
            running.set_value();
            open.wait();
        });
        running.get_future().wait();
    }
    ~HeldPool() { release(); }
    void release() {
        if (!released_) gate_.set_value();
        released_ = true;
    }

private:
    std::promise<void> gate_;
    std::shared_future<void> open_ = gate_.get_future().share();
    bool released_ = false;

public:
    WorkerPool pool{1};  // made last and stopped first, while the gate is still there
};

// The jobs are posted while the pool's one worker is held, then run; the order they ran in.
std::vector<std::string> orderOf(const std::vector<std::pair<std::string, WorkTurn>>& posts) {
    HeldPool held;
    std::vector<std::string> order;
    std::promise<void> finished;
    for (const auto& [name, turn] : posts) {
        held.pool.post(
            [&, name = name] {
                order.push_back(name);
                if (order.size() == posts.size()) finished.set_value();
            },
            turn);
    }
    held.release();
    finished.get_future().wait();
    return order;
}

TEST(WorkerPool, LanesTakeTurnsAndInsideEachLaneItsClientsAndInsideEachClientItsOwners) {
    const WorkTurn flood{"names", "flood"}, member{"names", "member"}, keyedA{"keyed", "a", true}, keyedB{"keyed", "b", true},
        form{"forms", "13700137000"};
    // Names and accounts a stranger's address brings, and the owner's at another address.
    auto stranger = [](const char* lane, std::string owner) {
        return WorkTurn{lane, std::move(owner), lane == std::string("keyed"), originOf("127.0.0.2")};
    };
    auto owner = [](const char* lane) { return WorkTurn{lane, "13800138000", lane == std::string("keyed"), originOf("127.0.0.1")}; };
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
        {"a client's many names hold up another client's name by one job",
         {{"x", stranger("names", "x")}, {"y", stranger("names", "y")}, {"z", stranger("names", "z")}, {"owner", owner("names")}},
         {"x", "owner", "y", "z"}},
        {"a client's many keyed accounts hold up another client's keyed login by one job, in the keyed lane",
         {{"flood", flood}, {"x", stranger("keyed", "x")}, {"y", stranger("keyed", "y")}, {"owner", owner("keyed")}},
         {"x", "flood", "owner", "y"}},
        {"a client's many numbers hold up another client's form by one job",
         {{"x", stranger("forms", "qq:1")}, {"y", stranger("forms", "qq:2")}, {"owner", owner("forms")}},
         {"x", "owner", "y"}},
        {"without a turn, in the order posted", {{"1", {}}, {"2", {}}, {"3", {}}}, {"1", "2", "3"}},
    };
    for (const auto& each : cases) EXPECT_EQ(orderOf(each.posts), each.order) << each.what;
}

// A stranger holds many addresses of few networks, or many networks of one wide prefix: its wide
// prefixes take a turn each, its networks a turn each inside them, and the owner's wide prefix (the
// owner alone in it) one of its own. An account's own jobs that ask for one turn take one however
// many networks they come from.
TEST(WorkerPool, WidePrefixesTakeTurnsBeforeTheirNetworksAndThoseBeforeTheirAddresses) {
    auto from = [](const char* lane, std::string owner, const char* address) {
        return WorkTurn{lane, std::move(owner), false, originOf(address)};
    };
    auto keyed = [](std::string owner, const char* address) {
        WorkTurn turn{"keyed", std::move(owner), true, originOf(address)};
        turn.ownersOneTurn = true;
        return turn;
    };
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, WorkTurn>> posts;
        std::vector<std::string> order;
    } cases[] = {
        {"a network's many addresses hold up another wide prefix by one job",
         {{"a1", from("names", "x", "127.1.0.1")}, {"a2", from("names", "y", "127.1.0.2")}, {"a3", from("names", "z", "127.1.0.3")},
          {"owner", from("names", "13800138000", "127.0.0.1")}},
         {"a1", "owner", "a2", "a3"}},
        {"a wide prefix's many networks hold up another wide prefix by one job",
         {{"a1", from("names", "x", "127.1.0.1")}, {"a2", from("names", "y", "127.1.1.1")}, {"a3", from("names", "z", "127.1.2.1")},
          {"owner", from("names", "13800138000", "127.0.0.1")}},
         {"a1", "owner", "a2", "a3"}},
        {"a neighbouring network's many addresses inside the owner's wide prefix hold it up by one job",
         {{"a1", from("names", "x", "127.0.1.1")}, {"a2", from("names", "y", "127.0.1.2")}, {"a3", from("names", "z", "127.0.1.3")},
          {"owner", from("names", "13800138000", "127.0.0.1")}},
         {"a1", "owner", "a2", "a3"}},
        {"inside a wide prefix its networks take turns, and inside a network its addresses",
         {{"a1", from("names", "x", "127.1.0.1")}, {"a2", from("names", "y", "127.1.0.1")}, {"b", from("names", "z", "127.1.0.2")},
          {"c", from("names", "v", "127.1.1.1")}, {"other", from("names", "w", "127.2.0.1")}},
         {"a1", "other", "c", "b", "a2"}},
        {"the same for IPv6 addresses: a /48 holding many /64s takes one turn",
         {{"a1", from("names", "x", "2001:db8:1:1::1")}, {"a2", from("names", "y", "2001:db8:1:2::1")},
          {"a3", from("names", "z", "2001:db8:1:3::1")}, {"owner", from("names", "13800138000", "2001:db8:2:1::1")}},
         {"a1", "owner", "a2", "a3"}},
        {"one account's keyed jobs from many wide prefixes take one turn",
         {{"m1", keyed("member", "127.1.0.1")}, {"m2", keyed("member", "127.2.0.1")}, {"m3", keyed("member", "127.3.0.1")},
          {"owner", keyed("13800138000", "127.0.0.1")}},
         {"m1", "owner", "m2", "m3"}},
        {"many accounts' keyed jobs of one wide prefix take that wide prefix's turn",
         {{"x", keyed("x", "127.1.0.1")}, {"y", keyed("y", "127.1.1.2")}, {"z", keyed("z", "127.1.2.3")},
          {"owner", keyed("13800138000", "127.0.0.1")}},
         {"x", "owner", "y", "z"}},
    };
    for (const auto& each : cases) EXPECT_EQ(orderOf(each.posts), each.order) << each.what;
}

// A job its poster has dropped runs at once when asked (it then only lets go of what it holds),
// on the asking thread and out of its turn; the others keep theirs, and keep their order.
TEST(WorkerPool, DroppedJobsRunOutOfTheirTurnWhenAsked) {
    HeldPool held;
    std::vector<std::string> order;
    std::promise<void> finished;
    const auto ran = [&](const char* name) {
        return [&, name] {
            order.push_back(name);
            if (order.size() == 4) finished.set_value();
        };
    };
    auto dropped = std::make_shared<std::atomic<bool>>(false);
    const auto origin = originOf("127.1.0.1");
    held.pool.post(ran("wanted"), WorkTurn{"names", "x", false, origin});
    held.pool.post(ran("dropped"), WorkTurn{"names", "y", false, origin}, dropped);
    held.pool.post(ran("kept"), WorkTurn{"names", "y", false, origin}, std::make_shared<std::atomic<bool>>(false));
    held.pool.post(ran("last"));
    held.pool.runDropped();
    EXPECT_TRUE(order.empty()) << "a job not dropped ran out of its turn";
    EXPECT_EQ(held.pool.jobsWaiting(), 4u);
    *dropped = true;
    held.pool.runDropped();
    EXPECT_EQ(order, std::vector<std::string>{"dropped"});
    EXPECT_EQ(held.pool.jobsWaiting(), 3u);
    held.release();
    finished.get_future().wait();
    EXPECT_EQ(order, (std::vector<std::string>{"dropped", "wanted", "last", "kept"}));
}

// Takes `cost` of the calling thread's processor time, as a costly request would.
void spend(std::chrono::nanoseconds cost) {
    const auto now = [] {
        timespec time{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
        return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
    };
    for (const auto start = now(); now() - start < cost;) {
    }
}

// Strangers in two wide prefixes whose jobs each take five turns' worth of processor time, and the
// owner's cheap ones: past their first turns, the strangers wait behind their own work, whether
// their jobs wait together or come one at a time, each after the one before has run.
TEST(WorkerPool, AClientsTurnCostsWhatItsJobTook) {
    const auto costly = [](std::vector<std::string>& order, const char* name) {
        return [&order, name] {
            spend(5 * WorkerPool::kTurnCost);
            order.push_back(name);
        };
    };
    const WorkTurn first{"", "", false, originOf("127.1.0.1")}, second{"", "", false, originOf("127.2.0.1")},
        owner{"", "", false, originOf("127.0.0.1")};
    {
        SCOPED_TRACE("waiting together");
        HeldPool held;
        std::vector<std::string> order;
        std::promise<void> finished;
        for (const char* name : {"a1", "a2", "a3"}) held.pool.post(costly(order, name), first);
        for (const char* name : {"b1", "b2", "b3"}) held.pool.post(costly(order, name), second);
        for (const char* name : {"o1", "o2", "o3"}) held.pool.post([&order, name] { order.push_back(name); }, owner);
        held.pool.post([&] { finished.set_value(); }, first);
        held.release();
        finished.get_future().wait();
        // Which stranger goes next after that follows what their jobs happened to take.
        ASSERT_EQ(order.size(), 9u);
        EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 5), (std::vector<std::string>{"a1", "b1", "o1", "o2", "o3"}));
    }
    {
        SCOPED_TRACE("one at a time");
        std::vector<std::string> order;
        std::promise<void> keeping, ran, holding, gate, kept, finished;
        std::shared_future<void> open = gate.get_future().share(), keptOpen = kept.get_future().share();
        WorkerPool pool(2);
        // Another client's job in hand throughout: the strangers' turns are weighed against others'.
        pool.post([&] {
            keeping.set_value();
            keptOpen.wait();
        }, WorkTurn{"", "", false, originOf("127.3.0.1")});
        keeping.get_future().wait();
        pool.post([&] {
            costly(order, "a1")();
            ran.set_value();
        }, first);
        ran.get_future().wait();
        // Its next job comes once the one before has run, while the owner's wait beside it.
        pool.post([&] {
            holding.set_value();
            open.wait();
        });
        holding.get_future().wait();
        pool.post(costly(order, "a2"), first);
        for (const char* name : {"o1", "o2", "o3"}) pool.post([&order, name] { order.push_back(name); }, owner);
        pool.post([&] { finished.set_value(); }, first);
        gate.set_value();
        finished.get_future().wait();
        kept.set_value();
        EXPECT_EQ(order, (std::vector<std::string>{"a1", "o1", "o2", "o3", "a2"}));
    }
}

std::string hex(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

// However many wide prefixes, networks, clients or owners a flood brings, the turns stay bounded;
// every job still runs.
TEST(WorkerPool, PastTheirOwnTurnsEachLevelsKeysShareABoundedNumber) {
    const int many = static_cast<int>(WorkerPool::kOwnTurns + 20 * WorkerPool::kSharedTurns);
    struct Case {
        const char* what;
        std::function<WorkTurn(int)> turn;
        size_t WorkerPool::TurnsWaiting::*bounded;
    } cases[] = {
        {"one client's made-up names", [](int i) { return WorkTurn{"names", "made-up-" + std::to_string(i), false, originOf("127.0.0.2")}; },
         &WorkerPool::TurnsWaiting::owners},
        {"as many clients of one /64, a name each",
         [](int i) { return WorkTurn{"names", "made-up-" + std::to_string(i), false, originOf("2001:db8:1:1::" + hex(i))}; },
         &WorkerPool::TurnsWaiting::clients},
        {"as many /64 networks of one /48, an address each",
         [](int i) { return WorkTurn{"names", "made-up-" + std::to_string(i), false, originOf("2001:db8:1:" + hex(i) + "::1")}; },
         &WorkerPool::TurnsWaiting::networks},
        {"as many /16 wide prefixes, an address each",
         [](int i) {
             return WorkTurn{"names", "made-up-" + std::to_string(i), false,
                             originOf(std::to_string(1 + i / 256) + "." + std::to_string(i % 256) + ".0.1")};
         },
         &WorkerPool::TurnsWaiting::widePrefixes},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        HeldPool held;
        std::atomic<int> ran{0};
        std::promise<void> finished;
        for (int i = 0; i < many; ++i) {
            held.pool.post(
                [&] {
                    if (++ran == many) finished.set_value();
                },
                each.turn(i));
        }
        const size_t turns = held.pool.turnsWaiting().*each.bounded;
        EXPECT_LE(turns, WorkerPool::kOwnTurns + WorkerPool::kSharedTurns);
        EXPECT_GT(turns, WorkerPool::kOwnTurns) << "past the bound they share turns, they are not dropped";
        EXPECT_EQ(held.pool.jobsWaiting(), static_cast<size_t>(many));
        held.release();
        finished.get_future().wait();
    }
}

}  // namespace
}  // namespace zt::server
