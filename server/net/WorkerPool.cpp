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

// What waits under `key` among `turns`, given a turn if it had none: the last, or the next when `first`.
template <class Turns>
auto& join(Turns& turns, const std::string& key, bool first = false) {
    auto& waiting = turns.byKey[key];
    if (waiting.empty()) {
        if (first) turns.order.push_front(key);
        else turns.order.push_back(key);
    }
    return waiting;
}

// One job taken by `take` from what waits under the key whose turn it is; the key's next turn is
// then the last, or it leaves when nothing of it waits.
template <class Turns, class Take>
auto takeTurn(Turns& turns, const Take& take) {
    std::string key = std::move(turns.order.front());
    turns.order.pop_front();
    auto waiting = turns.byKey.find(key);
    auto job = take(waiting->second);
    if (waiting->second.empty()) turns.byKey.erase(waiting);
    else turns.order.push_back(std::move(key));
    return job;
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

template <class Waiting>
std::string WorkerPool::turnOf(const Turns<Waiting>& turns, const std::string& name) const {
    // The marks keep a turn of its own apart from a shared one whatever the name is.
    std::string own(1, '=');
    own += name;
    if (turns.byKey.size() < kOwnTurns || turns.byKey.count(own)) return own;
    std::string shared(1, '#');
    shared += std::to_string(keyedHash(turnKey_, name) % kSharedTurns);
    return shared;
}

WorkerPool::Place WorkerPool::placeOf(Lane& lane, const WorkTurn& turn) {
    if (turn.ownersOneTurn) {
        auto placed = lane.placeOfOwner.find(turn.owner);
        if (placed != lane.placeOfOwner.end()) return placed->second;
    }
    Place place;
    place.network = turnOf(lane, turn.network);
    auto network = lane.byKey.find(place.network);
    place.client = network == lane.byKey.end() ? turnOf(Clients{}, turn.client) : turnOf(network->second, turn.client);
    return place;
}

void WorkerPool::post(std::function<void()> job, WorkTurn turn) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        Lane& lane = join(lanes_, turn.lane, turn.ahead);
        const Place place = placeOf(lane, turn);
        Owners& owners = join(join(lane, place.network), place.client);
        join(owners, turnOf(owners, turn.owner)).push_back({std::move(job), turn.ownersOneTurn, turn.owner});
        if (turn.ownersOneTurn) {
            Place& kept = lane.placeOfOwner.try_emplace(turn.owner, place).first->second;
            ++kept.jobs;
        }
    }
    wake_.notify_one();
}

std::function<void()> WorkerPool::takeNext() {
    return takeTurn(lanes_, [](Lane& lane) {
        Job job = takeTurn(lane, [](Clients& clients) {
            return takeTurn(clients, [](Owners& owners) {
                return takeTurn(owners, [](Jobs& jobs) {
                    Job job = std::move(jobs.front());
                    jobs.pop_front();
                    return job;
                });
            });
        });
        if (job.placed) {
            auto place = lane.placeOfOwner.find(job.owner);
            if (--place->second.jobs == 0) lane.placeOfOwner.erase(place);
        }
        return std::move(job.run);
    });
}

WorkerPool::TurnsWaiting WorkerPool::turnsWaiting() {
    std::lock_guard lock(mutex_);
    TurnsWaiting turns;
    for (const auto& [name, lane] : lanes_.byKey) {
        turns.networks += lane.order.size();
        for (const auto& [network, clients] : lane.byKey) {
            turns.clients += clients.order.size();
            for (const auto& [client, owners] : clients.byKey) turns.owners += owners.order.size();
        }
    }
    return turns;
}

size_t WorkerPool::jobsWaiting() {
    std::lock_guard lock(mutex_);
    size_t jobs = 0;
    for (const auto& [name, lane] : lanes_.byKey)
        for (const auto& [network, clients] : lane.byKey)
            for (const auto& [client, owners] : clients.byKey)
                for (const auto& [owner, waiting] : owners.byKey) jobs += waiting.size();
    return jobs;
}

void WorkerPool::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        lanes_ = {};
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
