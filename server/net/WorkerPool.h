#pragma once
// A few threads that run posted jobs, so that slow work (password hashing, chart series, the store)
// never holds up the network thread. Jobs take turns three times over: the lanes that have jobs
// waiting take turns, one job each; inside a lane the clients (by address) take turns, one job
// each; and inside a client its owners take turns, one job each, each owner's jobs in the order it
// posted them. So a flood from one client, however many owners it names, delays another client by
// one job a turn, and a flood of one owner's jobs delays the client's other owners alike. A lane
// posted to `ahead` takes the next turn when work comes to it while it has none (after that it
// waits its turn like any lane). Jobs posted without a turn share one lane, client and owner, so
// they run in their order.
//
// A lane keeps kOwnTurns clients apart, and a client kOwnTurns owners; past them, clients (or a
// client's owners) share kSharedTurns turns, picked by a secret hash, so that the turns stay
// bounded however many addresses or names come, and nobody can choose whom it shares with.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace zt::server {

struct WorkTurn {
    std::string lane;
    std::string owner;
    bool ahead = false;
    std::string client{};  // the address the job's request came from (initialised, so that turns may leave it out)
};

class WorkerPool {
public:
    // Background threads run on processor time the rest of the server leaves, so that slow work
    // never delays a quick answer, even on a machine with a core or two. A job that has waited
    // `kStarvedAfter` for that time runs on at a low priority instead, so that a busy machine
    // slows it without stopping it.
    enum class Priority { Normal, Background };
    static constexpr std::chrono::milliseconds kStarvedAfter{250};
    static constexpr size_t kOwnTurns = 256;
    static constexpr size_t kSharedTurns = 64;

    explicit WorkerPool(size_t threads, Priority priority = Priority::Normal);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void post(std::function<void()> job, WorkTurn turn = {});
    // Runs the jobs already running to their end, drops those still waiting and joins the threads.
    void stop();
    // The turns waiting in all lanes: the clients', and the owners' inside them.
    struct TurnsWaiting {
        size_t clients = 0;
        size_t owners = 0;
    };
    TurnsWaiting turnsWaiting();
    // The jobs waiting for a worker in all lanes.
    size_t jobsWaiting();

private:
    struct Worker;
    // Keys with something waiting take turns: each has one turn in `order`, the next one first.
    template <class Waiting>
    struct Turns {
        std::unordered_map<std::string, Waiting> byKey;
        std::deque<std::string> order;
        bool empty() const { return order.empty(); }
    };
    using Jobs = std::deque<std::function<void()>>;
    using Owners = Turns<Jobs>;
    using Clients = Turns<Owners>;

    void run(Worker& worker);
    void watchForStarvedJobs();
    // The job whose turn it is (under the mutex; one must be waiting).
    std::function<void()> takeNext();
    // The turn among `turns` that `name` takes: its own, or past kOwnTurns a shared one.
    template <class Waiting>
    std::string turnOf(const Turns<Waiting>& turns, const std::string& name) const;

    const Priority priority_;
    std::mutex mutex_;
    std::condition_variable wake_;
    const std::string turnKey_;  // the secret of the shared turns
    Turns<Clients> lanes_;
    bool stopping_ = false;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::condition_variable watcherWake_;
    std::thread watcher_;
};

}  // namespace zt::server
