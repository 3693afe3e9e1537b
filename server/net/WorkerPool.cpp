#include "WorkerPool.h"

#include "store/Secrets.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <type_traits>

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

std::string WorkerPool::turnOf(const Turns* turns, const std::string& name) const {
    // The marks keep a turn of its own apart from a shared one whatever the name is.
    std::string own(1, '=');
    own += name;
    if (!turns || turns->byKey.size() < kOwnTurns || turns->byKey.count(own)) return own;
    std::string shared(1, '#');
    shared += std::to_string(keyedHash(turnKey_, name) % kSharedTurns);
    return shared;
}

WorkerPool::Place WorkerPool::placeOf(const Turns& lane, const WorkTurn& turn) const {
    if (turn.ownersOneTurn) {
        auto placed = placeOfOwner_.find({turn.lane, turn.owner});
        if (placed != placeOfOwner_.end()) return placed->second;
    }
    const std::array<const std::string*, kClientLevels> names = {&turn.from.widePrefix, &turn.from.network, &turn.from.address};
    Place place;
    const Turns* at = &lane;
    for (size_t level = 0; level < kClientLevels; ++level) {
        place.keys[level] = turnOf(at, *names[level]);
        if (!at) continue;
        auto inside = at->byKey.find(place.keys[level]);
        at = inside == at->byKey.end() ? nullptr : inside->second.get();
    }
    return place;
}

namespace {

// The turns waiting under `key` among `turns`, given a turn if they had none: the last, or the next
// when `first`.
template <class Turns>
Turns& join(Turns& turns, const std::string& key, bool first = false) {
    auto& inside = turns.byKey[key];
    if (!inside) {
        inside = std::make_unique<Turns>();
        if (first) turns.order.push_front(key);
        else turns.order.push_back(key);
    }
    return *inside;
}

// The job whose turn it is under `turns`: its own first job at the last level, else one of the key
// whose turn it is, whose next turn is then the last, or which leaves when nothing of it waits.
template <class Turns>
auto takeTurn(Turns& turns) -> std::decay_t<decltype(turns.jobs.front())> {
    if (!turns.jobs.empty()) {
        auto job = std::move(turns.jobs.front());
        turns.jobs.pop_front();
        return job;
    }
    std::string key = std::move(turns.order.front());
    turns.order.pop_front();
    auto inside = turns.byKey.find(key);
    auto job = takeTurn(*inside->second);
    if (inside->second->empty()) turns.byKey.erase(inside);
    else turns.order.push_back(std::move(key));
    return job;
}

// Moves the jobs under `turns` whose poster has dropped them to `out`; keys with nothing left waiting leave.
template <class Turns, class Jobs>
void takeDropped(Turns& turns, Jobs& out) {
    for (auto job = turns.jobs.begin(); job != turns.jobs.end();) {
        if (job->dropped && *job->dropped) {
            out.push_back(std::move(*job));
            job = turns.jobs.erase(job);
        } else {
            ++job;
        }
    }
    for (auto inside = turns.byKey.begin(); inside != turns.byKey.end();) {
        takeDropped(*inside->second, out);
        if (!inside->second->empty()) {
            ++inside;
            continue;
        }
        std::erase(turns.order, inside->first);
        inside = turns.byKey.erase(inside);
    }
}

// Adds the turns waiting at each level under `turns` (its own first) to `counts`.
template <class Turns>
void countTurns(const Turns& turns, size_t* counts, size_t levels) {
    if (levels == 0) return;
    counts[0] += turns.order.size();
    for (const auto& [key, inside] : turns.byKey) countTurns(*inside, counts + 1, levels - 1);
}

}  // namespace

void WorkerPool::post(std::function<void()> job, WorkTurn turn, std::shared_ptr<const std::atomic<bool>> dropped) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        Turns& lane = join(lanes_, turn.lane, turn.ahead);
        const Place place = placeOf(lane, turn);
        Turns* at = &lane;
        for (const auto& key : place.keys) at = &join(*at, key);
        Turns& owner = join(*at, turnOf(at, turn.owner));
        owner.jobs.push_back({std::move(job), turn.ownersOneTurn, turn.lane, turn.owner, std::move(dropped)});
        if (turn.ownersOneTurn) ++placeOfOwner_.try_emplace({turn.lane, turn.owner}, place).first->second.jobs;
        ++jobsWaiting_;
    }
    wake_.notify_one();
}

void WorkerPool::unplace(const Job& job) {
    if (!job.placed) return;
    auto place = placeOfOwner_.find({job.lane, job.owner});
    if (--place->second.jobs == 0) placeOfOwner_.erase(place);
}

std::function<void()> WorkerPool::takeNext() {
    Job job = takeTurn(lanes_);
    unplace(job);
    --jobsWaiting_;
    return std::move(job.run);
}

void WorkerPool::runDropped() {
    std::vector<Job> dropped;
    {
        std::lock_guard lock(mutex_);
        takeDropped(lanes_, dropped);
        for (const auto& job : dropped) unplace(job);
        jobsWaiting_ -= dropped.size();
    }
    for (auto& job : dropped) job.run();
}

WorkerPool::TurnsWaiting WorkerPool::turnsWaiting() {
    std::lock_guard lock(mutex_);
    // The lanes, the client's levels, the owners.
    size_t counts[kClientLevels + 2] = {};
    countTurns(lanes_, counts, kClientLevels + 2);
    return {counts[1], counts[2], counts[3], counts[4]};
}

size_t WorkerPool::jobsWaiting() {
    std::lock_guard lock(mutex_);
    return jobsWaiting_;
}

void WorkerPool::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        lanes_ = {};
        placeOfOwner_.clear();
        jobsWaiting_ = 0;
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
            wake_.wait(lock, [this] { return stopping_ || !lanes_.empty(); });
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
