#include "WorkerPool.h"

#include "ProcessorTime.h"
#include "store/Secrets.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <time.h>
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

WorkerPool::Turns& WorkerPool::keyOf(Turns& parent, const std::string& key) {
    auto& turns = parent.byKey[key];
    if (!turns) {
        turns = std::make_unique<Turns>();
        turns->key = key;
        turns->spent = parent.clock;
    }
    return *turns;
}

void WorkerPool::enqueue(Turns& parent, Turns& turns, bool ahead) {
    parent.resting.erase({turns.spent, &turns});
    // The time it had no work earns it nothing; what it spent beyond the others it still owes.
    turns.spent = ahead ? parent.clock : std::max(turns.spent, parent.clock);
    turns.place = ahead ? -++placesGiven_ : ++placesGiven_;
    parent.order.insert({turns.spent, turns.place, &turns});
}

void WorkerPool::letRest(Turns& parent, Turns& turns) {
    // What its own keys spent beside one another no longer weighs on anyone.
    turns.byKey.clear();
    turns.resting.clear();
    if (turns.spent > parent.clock) parent.resting.insert({turns.spent, &turns});
    else parent.byKey.erase(parent.byKey.find(turns.key));
}

void WorkerPool::post(std::function<void()> job, WorkTurn turn, std::shared_ptr<const std::atomic<bool>> dropped) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        Path path;
        path[0] = &keyOf(lanes_, turn.lane);
        const Place place = placeOf(*path[0], turn);
        for (size_t level = 0; level < kClientLevels; ++level) path[level + 1] = &keyOf(*path[level], place.keys[level]);
        path.back() = &keyOf(*path[kClientLevels], turnOf(path[kClientLevels], turn.owner));
        std::array<bool, std::tuple_size_v<Path>> hadNone;
        for (size_t level = 0; level < path.size(); ++level) hadNone[level] = !path[level]->waiting();
        path.back()->jobs.push_back({std::move(job), turn.ownersOneTurn, turn.lane, turn.owner, std::move(dropped)});
        // From the owner up, the keys that had nothing waiting take a turn.
        for (size_t level = path.size(); level-- > 0;)
            if (hadNone[level]) enqueue(level == 0 ? lanes_ : *path[level - 1], *path[level], level == 0 && turn.ahead);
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

WorkerPool::Job WorkerPool::takeNext(Path& path) {
    Turns* at = &lanes_;
    for (size_t level = 0; level < path.size(); ++level) {
        Turns& next = *std::get<Turns*>(*at->order.begin());
        at->order.erase(at->order.begin());
        at->clock = std::max(at->clock, next.spent);
        while (!at->resting.empty() && at->resting.begin()->first <= at->clock) {
            Turns& even = *at->resting.begin()->second;
            at->resting.erase(at->resting.begin());
            at->byKey.erase(at->byKey.find(even.key));
        }
        // Charged as it starts, so that its next job waits behind the others' while this one runs.
        next.spent += kTurnCost.count();
        ++next.inHand;
        path[level] = &next;
        at = &next;
    }
    Job job = std::move(at->jobs.front());
    at->jobs.pop_front();
    for (size_t level = path.size(); level-- > 0;) {
        Turns& turns = *path[level];
        if (!turns.waiting()) continue;
        turns.place = ++placesGiven_;
        (level == 0 ? lanes_ : *path[level - 1]).order.insert({turns.spent, turns.place, &turns});
    }
    unplace(job);
    --jobsWaiting_;
    return job;
}

void WorkerPool::charge(const Path& path, uint64_t cost) {
    const uint64_t beyond = cost - std::min<uint64_t>(cost, kTurnCost.count());
    for (size_t level = path.size(); level-- > 0;) {
        Turns& turns = *path[level];
        Turns& parent = level == 0 ? lanes_ : *path[level - 1];
        --turns.inHand;
        if (turns.waiting()) {
            parent.order.erase({turns.spent, turns.place, &turns});
            turns.spent += beyond;
            parent.order.insert({turns.spent, turns.place, &turns});
        } else {
            turns.spent += beyond;
            if (turns.inHand == 0) letRest(parent, turns);
        }
    }
}

void WorkerPool::takeDropped(Turns& turns, std::vector<Job>& out) {
    for (auto job = turns.jobs.begin(); job != turns.jobs.end();) {
        if (job->dropped && *job->dropped) {
            out.push_back(std::move(*job));
            job = turns.jobs.erase(job);
        } else {
            ++job;
        }
    }
    std::vector<Turns*> idle;
    for (auto key = turns.order.begin(); key != turns.order.end();) {
        Turns& inside = *std::get<Turns*>(*key);
        takeDropped(inside, out);
        if (inside.waiting()) {
            ++key;
            continue;
        }
        key = turns.order.erase(key);
        if (inside.inHand == 0) idle.push_back(&inside);
    }
    for (Turns* inside : idle) letRest(turns, *inside);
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

namespace {

// Adds the turns waiting at each level under `turns` (its own first) to `counts`.
template <class Turns>
void countTurns(const Turns& turns, size_t* counts, size_t levels) {
    if (levels == 0) return;
    counts[0] += turns.order.size();
    for (const auto& key : turns.order) countTurns(*std::get<2>(key), counts + 1, levels - 1);
}

}  // namespace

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
        Job job;
        Path path;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || lanes_.waiting(); });
            if (stopping_) return;
            job = takeNext(path);
            worker.jobSince = std::chrono::steady_clock::now();
        }
        if (background) watcherWake_.notify_one();
        const uint64_t started = processorTime();
        job.run();
        job = {};  // what it holds is let go of on its own time
        const uint64_t cost = processorTime() - started;
        std::lock_guard lock(mutex_);
        // Stopping let go of the turns.
        if (!stopping_) charge(path, cost);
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
            // own back once the job is done, under the same lock. The nice value first, so that
            // the job never runs raised at the server's own priority.
            setpriority(PRIO_PROCESS, static_cast<id_t>(worker->tid), kStarvedNiceness);
            sched_param none{};
            pthread_setschedparam(worker->thread.native_handle(), SCHED_OTHER, &none);
            worker->raised = true;
        }
    }
}

}  // namespace zt::server
