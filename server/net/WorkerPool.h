#pragma once
// A few threads that run posted jobs, so that slow work (password hashing, chart series, the store)
// never holds up the network thread. Jobs take turns level by level: the lanes that have jobs
// waiting take turns; inside a lane the wide prefixes of the clients (an IPv4 /16, an IPv6 /48);
// inside a wide prefix its networks (a /24, a /64); inside a network its addresses; and inside an
// address its owners, each owner's jobs in the order it posted them (ClientNetwork.h names the
// levels). A turn costs what its job took of a worker's processor time, at least kTurnCost: at each
// level the key that has spent the least goes next, so keys whose jobs cost alike take one job each
// in turn, and one whose jobs cost many times more waits as many turns behind its own work. A key
// that comes again keeps what it spent beyond the others while that lasts, and gains nothing for
// the time it had no work. So a flood from one wide prefix, however many networks, addresses, names
// or accounts it brings, and however costly what it asks for, delays another wide prefix by about
// one job's cost a turn; a flood from one network delays the other networks of its wide prefix
// alike, and so on down to an owner. A lane posted to `ahead` takes the next turn when work comes to
// it while it has none (after that it waits its turn like any lane). A turn posted `ownersOneTurn`
// waits where its owner's earlier jobs of the lane still wait, whatever client it comes from: one
// account's jobs from many networks take one turn. Jobs posted without a turn share one lane,
// client and owner, so they run in their order.
//
// Each level keeps kOwnTurns keys apart (wide prefixes of a lane, networks of a wide prefix, ...);
// past them they share kSharedTurns turns, picked by a secret hash, so that the turns stay bounded
// however many wide prefixes, networks, addresses or names come, and nobody can choose whom it
// shares with.

#include "ClientNetwork.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zt::server {

// The members after `ahead` are initialised, so that a turn may leave them out.
struct WorkTurn {
    std::string lane;
    std::string owner;
    bool ahead = false;
    ClientOrigin from{};  // where the job's request came from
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
    // What a turn costs at least, of processor time: jobs that take less (a quote, a chart, a login)
    // take turns one each, however their costs differ; what takes longer (the largest pages) counts.
    static constexpr std::chrono::nanoseconds kTurnCost = std::chrono::milliseconds(10);
    static constexpr size_t kOwnTurns = 256;
    static constexpr size_t kSharedTurns = 64;

    explicit WorkerPool(size_t threads, Priority priority = Priority::Normal);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // `dropped`, when given, is set once the job's poster no longer wants its work done: the job
    // then only lets go of what it holds, and `runDropped` may run it out of its turn.
    void post(std::function<void()> job, WorkTurn turn = {}, std::shared_ptr<const std::atomic<bool>> dropped = {});
    // Runs now, on the calling thread, the waiting jobs whose `dropped` is set, so that what they
    // hold goes at once rather than wait for their turns behind the work still wanted.
    void runDropped();
    // Runs the jobs already running to their end, drops those still waiting and joins the threads.
    void stop();
    // The turns waiting in all lanes: the wide prefixes', the networks' inside them, the clients'
    // inside those, and the owners' inside those.
    struct TurnsWaiting {
        size_t widePrefixes = 0;
        size_t networks = 0;
        size_t clients = 0;
        size_t owners = 0;
    };
    TurnsWaiting turnsWaiting();
    // The jobs waiting for a worker in all lanes.
    size_t jobsWaiting();

private:
    struct Worker;
    struct Turns;
    static constexpr size_t kClientLevels = 3;  // wide prefix, network, address
    // The turns a job waits in, from its lane down to its owner.
    using Path = std::array<Turns*, kClientLevels + 2>;
    struct Job {
        std::function<void()> run;
        bool placed = false;  // counted in `placeOfOwner_`
        std::string lane;
        std::string owner;
        std::shared_ptr<const std::atomic<bool>> dropped;
    };
    // A key with work waiting, or in hand, or that has spent more than the others since: the levels
    // under the root are the lanes, then the client's (ClientOrigin, widest first), then the owners,
    // whose turns hold the jobs. Its keys with work waiting are in `order`, the next first.
    struct Turns {
        std::string key;      // among its parent's keys
        uint64_t spent = 0;   // what its jobs took, in ns, on its parent's `clock`
        int64_t place = 0;    // among keys that spent as much, the lower goes first
        size_t inHand = 0;    // its jobs a worker is running
        std::unordered_map<std::string, std::unique_ptr<Turns>> byKey;
        std::set<std::tuple<uint64_t, int64_t, Turns*>> order;  // by spent, then place
        // Keys with nothing waiting or in hand that spent beyond the clock: kept until it passes them.
        std::set<std::pair<uint64_t, Turns*>> resting;
        uint64_t clock = 0;  // what the key whose turn came last had spent
        std::deque<Job> jobs;
        bool waiting() const { return !order.empty() || !jobs.empty(); }
    };
    // The client's turns, widest first, where a job waits in its lane; for an owner whose jobs
    // take one turn, kept while any of them waits.
    struct Place {
        std::array<std::string, kClientLevels> keys;
        size_t jobs = 0;
    };

    void run(Worker& worker);
    void watchForStarvedJobs();
    // The job whose turn it is, and the turns it took (under the mutex; one must be waiting).
    Job takeNext(Path& path);
    // Charges the turns a job took with what it `cost`, once it has run (under the mutex).
    void charge(const Path& path, uint64_t cost);
    // What is kept for a job of the lane leaving its turn (under the mutex).
    void unplace(const Job& job);
    // Where in `lane` a job of `turn` waits.
    Place placeOf(const Turns& lane, const WorkTurn& turn) const;
    // The turn among `turns` (none: no key waits there yet) that `name` takes: its own, or past
    // kOwnTurns a shared one.
    std::string turnOf(const Turns* turns, const std::string& name) const;
    // The turns of `key` among `parent`'s, made when it has none.
    static Turns& keyOf(Turns& parent, const std::string& key);
    // Gives `turns`, which now has work waiting, its turn among its parent's: the next when `ahead`.
    void enqueue(Turns& parent, Turns& turns, bool ahead);
    // Lets `turns` go, or rest while it has spent beyond the others, once nothing of it waits or is
    // in hand.
    static void letRest(Turns& parent, Turns& turns);
    // Moves the jobs under `turns` whose poster has dropped them to `out`.
    void takeDropped(Turns& turns, std::vector<Job>& out);

    const Priority priority_;
    std::mutex mutex_;
    std::condition_variable wake_;
    const std::string turnKey_;  // the secret of the shared turns
    Turns lanes_;
    int64_t placesGiven_ = 0;  // a place at the back is the next of them, one ahead its negative
    size_t jobsWaiting_ = 0;
    std::map<std::pair<std::string, std::string>, Place> placeOfOwner_;  // by lane and owner
    bool stopping_ = false;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::condition_variable watcherWake_;
    std::thread watcher_;
};

}  // namespace zt::server
