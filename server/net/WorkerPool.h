#pragma once
// A few threads that run posted jobs, so that slow work (password hashing, chart series, the store)
// never holds up the network thread. Jobs take turns four times over: the lanes that have jobs
// waiting take turns, one job each; inside a lane the client networks (an IPv4 /24, an IPv6 /64)
// take turns, one job each; inside a network its addresses; and inside an address its owners, each
// owner's jobs in the order it posted them. So a flood from one network, however many addresses,
// names or accounts it brings, delays another network by one job a turn; a flood from one address
// delays the other addresses of its network alike; and a flood of one owner's jobs delays the
// address's other owners alike. A lane posted to `ahead` takes the next turn when work comes to it
// while it has none (after that it waits its turn like any lane). A turn posted `ownersOneTurn`
// waits where its owner's earlier jobs of the lane still wait, whatever network it comes from:
// one account's jobs from many networks take one turn. Jobs posted without a turn share one lane,
// network, address and owner, so they run in their order.
//
// A lane keeps kOwnTurns networks apart, a network kOwnTurns addresses and an address kOwnTurns
// owners; past them they share kSharedTurns turns, picked by a secret hash, so that the turns stay
// bounded however many networks, addresses or names come, and nobody can choose whom it shares with.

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

// The members after `ahead` are initialised, so that a turn may leave them out.
struct WorkTurn {
    std::string lane;
    std::string owner;
    bool ahead = false;
    std::string client{};   // the address the job's request came from
    std::string network{};  // the network of that address (networkOf)
    // The owner's jobs of the lane wait in one turn: where its first job still waiting came from.
    bool ownersOneTurn = false;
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
    // The turns waiting in all lanes: the networks', the clients' inside them, and the owners'
    // inside those.
    struct TurnsWaiting {
        size_t networks = 0;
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
    struct Job {
        std::function<void()> run;
        bool placed = false;  // counted in its lane's `placeOfOwner`
        std::string owner;
    };
    using Jobs = std::deque<Job>;
    using Owners = Turns<Jobs>;
    using Clients = Turns<Owners>;
    // Where an owner's jobs of a lane wait when they take one turn, while any of them waits.
    struct Place {
        std::string network;
        std::string client;
        size_t jobs = 0;
    };
    struct Lane : Turns<Clients> {
        std::unordered_map<std::string, Place> placeOfOwner;
    };

    void run(Worker& worker);
    void watchForStarvedJobs();
    // The job whose turn it is (under the mutex; one must be waiting).
    std::function<void()> takeNext();
    // Where in `lane` a job of `turn` waits: its network's turn and its client's there.
    Place placeOf(Lane& lane, const WorkTurn& turn);
    // The turn among `turns` that `name` takes: its own, or past kOwnTurns a shared one.
    template <class Waiting>
    std::string turnOf(const Turns<Waiting>& turns, const std::string& name) const;

    const Priority priority_;
    std::mutex mutex_;
    std::condition_variable wake_;
    const std::string turnKey_;  // the secret of the shared turns
    Turns<Lane> lanes_;
    bool stopping_ = false;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::condition_variable watcherWake_;
    std::thread watcher_;
};

}  // namespace zt::server
