#pragma once
// A few threads that run posted jobs, so that slow work (password hashing, chart series, the store)
// never holds up the network thread. Jobs take turns twice over: the lanes that have jobs waiting
// take turns, one job each, and inside a lane its owners take turns, one job each, each owner's jobs
// in the order it posted them. So a flood of one owner's jobs, or of one lane's, delays the others
// by one job a turn, never by the flood's length. A lane posted to `ahead` takes the next turn when
// work comes to it while it has none (after that it waits its turn like any lane). Jobs posted
// without a turn share one lane and owner, so they run in their order.
//
// A lane keeps kOwnTurns owners apart; owners past them share kSharedTurns turns, picked by a secret
// hash of the owner, so that the turns stay bounded and nobody can choose whom a name shares with.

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
    // The owners' turns waiting in all lanes.
    size_t turnsWaiting();
    // The jobs waiting for a worker in all lanes.
    size_t jobsWaiting();

private:
    struct Worker;
    struct Lane {
        std::unordered_map<std::string, std::deque<std::function<void()>>> byOwner;
        std::deque<std::string> ownerTurns;  // the owners with jobs waiting, the next one first
    };
    void run(Worker& worker);
    void watchForStarvedJobs();
    bool anyWaiting() const;
    // The job whose turn it is (under the mutex; one must be waiting).
    std::function<void()> takeNext();
    // The turn in `lane` that a job of `owner` takes.
    std::string turnOf(const Lane& lane, const std::string& owner) const;

    const Priority priority_;
    std::mutex mutex_;
    std::condition_variable wake_;
    const std::string turnKey_;  // the secret of the shared turns
    std::unordered_map<std::string, Lane> lanes_;
    std::deque<std::string> laneTurns_;  // the lanes with jobs waiting, the next one first
    bool stopping_ = false;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::condition_variable watcherWake_;
    std::thread watcher_;
};

}  // namespace zt::server
