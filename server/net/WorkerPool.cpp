#include "WorkerPool.h"

#include "store/Secrets.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <optional>

namespace zt::server {

namespace {
constexpr int kStarvedNiceness = 10;
constexpr auto kWatchInterval = std::chrono::milliseconds(50);

// The idle policy gives way to any other thread at once; a nice value only weighs a thread's
// share, so a quick answer woken onto its core could still wait out a time slice.
void runOnIdleTime() {
    sched_param none{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &none);
}
}  // namespace

struct WorkerPool::Worker {
    std::thread thread;
    pid_t tid = 0;
    std::optional<std::chrono::steady_clock::time_point> jobSince;  // under the pool's mutex
    bool raised = false;                                             // under the pool's mutex
};

WorkerPool::WorkerPool(size_t threads, Priority priority) : priority_(priority), turnKey_(randomSecret(16)) {
    for (size_t i = 0; i < std::max<size_t>(1, threads); ++i) workers_.push_back(std::make_unique<Worker>());
    for (auto& worker : workers_) worker->thread = std::thread([this, &worker = *worker] { run(worker); });
    if (priority_ == Priority::Background) watcher_ = std::thread([this] { watchForStarvedJobs(); });
}

WorkerPool::~WorkerPool() { stop(); }

void WorkerPool::post(std::function<void()> job, WorkTurn turn) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        Lane& lane = lanes_[turn.lane];
        if (lane.ownerTurns.empty()) {
            if (turn.ahead) laneTurns_.push_front(turn.lane);
            else laneTurns_.push_back(turn.lane);
        }
        std::string owner = turnOf(lane, turn.owner);
        auto& jobs = lane.byOwner[owner];
        if (jobs.empty()) lane.ownerTurns.push_back(std::move(owner));
        jobs.push_back(std::move(job));
    }
    wake_.notify_one();
}

std::string WorkerPool::turnOf(const Lane& lane, const std::string& owner) const {
    // The marks keep an owner's own turn apart from a shared one whatever the owner is called.
    std::string own = "=" + owner;
    if (lane.byOwner.size() < kOwnTurns || lane.byOwner.count(own)) return own;
    return "#" + std::to_string(keyedHash(turnKey_, owner) % kSharedTurns);
}

bool WorkerPool::anyWaiting() const { return !laneTurns_.empty(); }

std::function<void()> WorkerPool::takeNext() {
    std::string laneName = std::move(laneTurns_.front());
    laneTurns_.pop_front();
    auto lane = lanes_.find(laneName);
    std::string owner = std::move(lane->second.ownerTurns.front());
    lane->second.ownerTurns.pop_front();
    auto jobs = lane->second.byOwner.find(owner);
    std::function<void()> job = std::move(jobs->second.front());
    jobs->second.pop_front();
    if (jobs->second.empty()) lane->second.byOwner.erase(jobs);
    else lane->second.ownerTurns.push_back(std::move(owner));
    if (lane->second.ownerTurns.empty()) lanes_.erase(lane);
    else laneTurns_.push_back(std::move(laneName));
    return job;
}

size_t WorkerPool::turnsWaiting() {
    std::lock_guard lock(mutex_);
    size_t turns = 0;
    for (const auto& [name, lane] : lanes_) turns += lane.ownerTurns.size();
    return turns;
}

size_t WorkerPool::jobsWaiting() {
    std::lock_guard lock(mutex_);
    size_t jobs = 0;
    for (const auto& [name, lane] : lanes_)
        for (const auto& [owner, waiting] : lane.byOwner) jobs += waiting.size();
    return jobs;
}

void WorkerPool::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        lanes_.clear();
        laneTurns_.clear();
    }
    wake_.notify_all();
    watcherWake_.notify_all();
    for (auto& worker : workers_)
        if (worker->thread.joinable()) worker->thread.join();
    if (watcher_.joinable()) watcher_.join();
    workers_.clear();
}

void WorkerPool::run(Worker& worker) {
    const bool background = priority_ == Priority::Background;
    {
        std::lock_guard lock(mutex_);
        worker.tid = ::gettid();
    }
    if (background) runOnIdleTime();
    while (true) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || anyWaiting(); });
            if (stopping_) return;
            job = takeNext();
            worker.jobSince = std::chrono::steady_clock::now();
        }
        if (background) watcherWake_.notify_one();
        job();
        std::lock_guard lock(mutex_);
        worker.jobSince.reset();
        if (worker.raised) {
            worker.raised = false;
            runOnIdleTime();
        }
    }
}

void WorkerPool::watchForStarvedJobs() {
    std::unique_lock lock(mutex_);
    const auto anyJobRunning = [this] {
        return std::any_of(workers_.begin(), workers_.end(), [](const auto& worker) { return worker->jobSince.has_value(); });
    };
    while (!stopping_) {
        // Asleep while the workers are: a job's start wakes the watch.
        watcherWake_.wait(lock, [&] { return stopping_ || anyJobRunning(); });
        watcherWake_.wait_for(lock, kWatchInterval, [this] { return stopping_; });
        const auto now = std::chrono::steady_clock::now();
        for (auto& worker : workers_) {
            if (worker->raised || !worker->jobSince || now - *worker->jobSince < kStarvedAfter) continue;
            // Another thread's policy and nice value can be set by its id; the worker puts its
            // own back once the job is done, under the same lock.
            sched_param none{};
            pthread_setschedparam(worker->thread.native_handle(), SCHED_OTHER, &none);
            setpriority(PRIO_PROCESS, static_cast<id_t>(worker->tid), kStarvedNiceness);
            worker->raised = true;
        }
    }
}

}  // namespace zt::server
