#pragma once
// A few threads that run posted jobs in the order they were posted, so that slow work (password
// hashing, chart series, the store) never holds up the network thread.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zt::server {

class WorkerPool {
public:
    // `niceness` above 0 makes the threads yield the processor to the rest of the server.
    explicit WorkerPool(size_t threads, int niceness = 0);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void post(std::function<void()> job);
    // Runs the jobs already running to their end, drops those still waiting and joins the threads.
    void stop();

private:
    void run(int niceness);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace zt::server
