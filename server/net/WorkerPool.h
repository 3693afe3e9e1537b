#pragma once
// A few threads that run posted jobs, so that slow work (password hashing, chart series, the store)
// never holds up the network thread. Jobs take turns: those posted `ahead` first, in the order they
// were posted; then one job of each owner in turn (round-robin), each owner's jobs in the order it
// posted them. Jobs posted without a turn share one owner, so they run in their order.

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
    bool ahead = false;
    std::string owner;
};

class WorkerPool {
public:
    // Background threads run on processor time the rest of the server leaves, so that slow work
    // never delays a quick answer, even on a machine with a core or two. A job that has waited
    // `kStarvedAfter` for that time runs on at a low priority instead, so that a busy machine
    // slows it without stopping it.
    enum class Priority { Normal, Background };
    static constexpr std::chrono::milliseconds kStarvedAfter{250};

    explicit WorkerPool(size_t threads, Priority priority = Priority::Normal);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void post(std::function<void()> job, WorkTurn turn = {});
    // Runs the jobs already running to their end, drops those still waiting and joins the threads.
    void stop();

private:
    struct Worker;
    void run(Worker& worker);
    void watchForStarvedJobs();
    bool anyWaiting() const;
    // The job whose turn it is (under the mutex; one must be waiting).
    std::function<void()> takeNext();

    const Priority priority_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> ahead_;
    std::unordered_map<std::string, std::deque<std::function<void()>>> byOwner_;
    std::deque<std::string> ownerTurns_;  // the owners with jobs waiting, the next one first
    bool stopping_ = false;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::condition_variable watcherWake_;
    std::thread watcher_;
};

}  // namespace zt::server
