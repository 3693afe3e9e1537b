/*
 * Keeps delayed tasks in one map ordered by deadline and posts each to its queue when due. The
 * posting comes either from a detached thread on the steady clock or, in virtual time, from
 * advanceVirtual. The thread and the scheduler share State through a shared_ptr, and every read or
 * change of it holds its mutex. Each due entry is removed under the lock, then posted and released
 * with the lock dropped.
 */
#include "TimerScheduler.h"

#include "DispatchQueue.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace zt {

struct TimerScheduler::State {
    struct Entry {
        std::shared_ptr<DispatchQueue> queue;
        std::function<void()> task;
    };
    // Ordered by deadline, then by the order of scheduling.
    using Key = std::pair<TimePoint, std::uint64_t>;

    std::mutex mutex;
    std::condition_variable changed;
    std::map<Key, Entry> entries;
    // Lets cancel rebuild an entry's key from its id.
    std::map<std::uint64_t, TimePoint> deadlines;
    std::uint64_t nextId = 1;
    bool virtualTime = false;
    TimePoint virtualNow{};

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            // In virtual time this thread only sleeps; advanceVirtual fires entries until
            // leaveVirtualTime wakes it.
            if (virtualTime || entries.empty()) {
                changed.wait(lock);
                continue;
            }
            auto first = entries.begin();
            // A copy: cancel() may erase the entry while the wait has the lock released.
            const TimePoint deadline = first->first.first;
            if (deadline > std::chrono::steady_clock::now()) {
                // The notify in schedule cuts this wait short when an earlier deadline arrives;
                // the loop then looks at the first entry again.
                changed.wait_until(lock, deadline);
                continue;
            }
            Entry entry = std::move(first->second);
            deadlines.erase(first->first.second);
            entries.erase(first);
            lock.unlock();
            // The post and the release of the task happen with the mutex free, so neither runs
            // while the scheduler's lock is held.
            entry.queue->async(std::move(entry.task));
            entry = {};
            lock.lock();
        }
    }
};

TimerScheduler::TimerScheduler() : state_(std::make_shared<State>()) {
    std::thread([state = state_] { state->run(); }).detach();
}

TimerScheduler& TimerScheduler::shared() {
    static auto* scheduler = new TimerScheduler();  // lives for the whole process, like its thread
    return *scheduler;
}

std::uint64_t TimerScheduler::schedule(TimePoint deadline, std::shared_ptr<DispatchQueue> queue,
                                       std::function<void()> task) {
    std::lock_guard lock(state_->mutex);
    auto id = state_->nextId++;
    state_->entries.emplace(State::Key{deadline, id}, State::Entry{std::move(queue), std::move(task)});
    state_->deadlines.emplace(id, deadline);
    state_->changed.notify_all();
    return id;
}

void TimerScheduler::cancel(std::uint64_t id) {
    State::Entry dropped;  // destroyed outside the lock: a task may own things whose destructors schedule
    {
        std::lock_guard lock(state_->mutex);
        auto it = state_->deadlines.find(id);
        // An unknown id, or one already fired or cancelled, is ignored.
        if (it == state_->deadlines.end()) return;
        auto entry = state_->entries.find(State::Key{it->second, id});
        dropped = std::move(entry->second);
        state_->entries.erase(entry);
        state_->deadlines.erase(it);
    }
}

void TimerScheduler::enterVirtualTime(TimePoint start) {
    std::lock_guard lock(state_->mutex);
    state_->virtualTime = true;
    state_->virtualNow = start;
    state_->changed.notify_all();
}

void TimerScheduler::leaveVirtualTime() {
    std::map<State::Key, State::Entry> dropped;
    {
        std::lock_guard lock(state_->mutex);
        state_->virtualTime = false;
        // Pending entries are dropped without firing, and destroyed once the lock is released.
        dropped.swap(state_->entries);
        state_->deadlines.clear();
        state_->changed.notify_all();
    }
}

bool TimerScheduler::isVirtual() const {
    std::lock_guard lock(state_->mutex);
    return state_->virtualTime;
}

TimePoint TimerScheduler::virtualNow() const {
    std::lock_guard lock(state_->mutex);
    return state_->virtualNow;
}

void TimerScheduler::advanceVirtual(TimePoint target, const std::function<void()>& afterEach) {
    for (;;) {
        State::Entry entry;
        {
            std::lock_guard lock(state_->mutex);
            auto first = state_->entries.begin();
            if (first == state_->entries.end() || first->first.first > target) {
                // virtualNow only moves forward: with entries at 5 and 12, now 0 and target 10,
                // the one at 5 fires (now 5), then 12 lies past the target and now becomes 10.
                if (state_->virtualNow < target) state_->virtualNow = target;
                return;
            }
            if (state_->virtualNow < first->first.first) state_->virtualNow = first->first.first;
            entry = std::move(first->second);
            state_->deadlines.erase(first->first.second);
            state_->entries.erase(first);
        }
        entry.queue->async(std::move(entry.task));
        entry = {};
        // The map is read again each round, so tasks scheduled meanwhile with deadlines up to
        // target fire in this same call.
        if (afterEach) afterEach();
    }
}

}  // namespace zt
