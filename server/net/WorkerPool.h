#pragma once
// A few threads that run posted jobs in the order they were posted, so that slow work (password
// hashing, chart series, the store) never holds up the network thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zt::server {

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

    void post(std::function<void()> job);
    // Runs the jobs already running to their end, drops those still waiting and joins the threads.
    void stop();

private:
    struct Worker;
    void run(Worker& worker);
    void watchForStarvedJobs();

    const Priority priority_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::condition_variable watcherWake_;
    std::thread watcher_;
};

}  // namespace zt::server
