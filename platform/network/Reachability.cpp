/*
 * NetworkConditions is a process-wide store of two flags, reachable and wifi, whose setters notify
 * observers only on a real change and call them outside the lock. ReachabilityMonitor reads those
 * flags live until startNotifier registers it; from then on it reports its own last-seen values,
 * updated on its serial queue, and runs the reachable or unreachable callback when that pair
 * changes. stopNotifier unregisters and bumps a generation so queued changes are dropped.
 */
#include "Reachability.h"

#include <vector>

namespace zt {

NetworkConditions& NetworkConditions::shared() {
    static auto* conditions = new NetworkConditions();  // lives for the whole process
    return *conditions;
}

bool NetworkConditions::reachable() const {
    std::lock_guard lock(mutex_);
    return reachable_;
}

bool NetworkConditions::wifi() const {
    std::lock_guard lock(mutex_);
    return wifi_;
}

void NetworkConditions::setReachable(bool reachable) {
    {
        std::lock_guard lock(mutex_);
        // Setting the same value again notifies nobody.
        if (reachable_ == reachable) return;
        reachable_ = reachable;
    }
    changed();
}

void NetworkConditions::setWifi(bool wifi) {
    {
        std::lock_guard lock(mutex_);
        if (wifi_ == wifi) return;
        wifi_ = wifi;
    }
    changed();
}

std::uint64_t NetworkConditions::addObserver(Observer observer) {
    std::lock_guard lock(mutex_);
    std::uint64_t token = nextToken_++;
    observers_.emplace(token, std::move(observer));
    return token;
}

void NetworkConditions::removeObserver(std::uint64_t token) {
    std::lock_guard lock(mutex_);
    observers_.erase(token);
}

void NetworkConditions::changed() {
    std::vector<Observer> observers;
    bool reachable, wifi;
    {
        std::lock_guard lock(mutex_);
        reachable = reachable_;
        wifi = wifi_;
        // Observers and values are snapshotted under the lock and called after it is released, so
        // an observer may add or remove observers without deadlocking.
        for (const auto& [token, observer] : observers_) observers.push_back(observer);
    }
    for (const auto& observer : observers) observer(reachable, wifi);
}

ReachabilityMonitor::ReachabilityMonitor() : queue_(DispatchQueue::serial("zt.reachability")) {}

std::shared_ptr<ReachabilityMonitor> ReachabilityMonitor::forInternetConnection() {
    // Held by a shared_ptr because startNotifier and conditionsChanged rely on weak_from_this.
    return std::shared_ptr<ReachabilityMonitor>(new ReachabilityMonitor());
}

ReachabilityMonitor::~ReachabilityMonitor() {
    // Unregisters only if still registered; a token of 0 means not registered.
    if (observerToken_ != 0) NetworkConditions::shared().removeObserver(observerToken_);
}

bool ReachabilityMonitor::isReachable() const {
    std::lock_guard lock(mutex_);
    // Before startNotifier, and after stopNotifier, the shared flags are read live.
    return observerToken_ != 0 ? lastReachable_ : NetworkConditions::shared().reachable();
}

bool ReachabilityMonitor::isReachableViaWifi() const {
    std::lock_guard lock(mutex_);
    if (observerToken_ != 0) return lastWifi_;
    auto& conditions = NetworkConditions::shared();
    return conditions.reachable() && conditions.wifi();
}

void ReachabilityMonitor::setReachableCallback(Callback callback) {
    std::lock_guard lock(mutex_);
    reachable_ = std::move(callback);
}

void ReachabilityMonitor::setUnreachableCallback(Callback callback) {
    std::lock_guard lock(mutex_);
    unreachable_ = std::move(callback);
}

void ReachabilityMonitor::startNotifier() {
    std::lock_guard lock(mutex_);
    if (observerToken_ != 0) return;
    auto& conditions = NetworkConditions::shared();
    lastReachable_ = conditions.reachable();
    // wifi is recorded as reachable-and-wifi, the same form conditionsChanged compares against.
    lastWifi_ = lastReachable_ && conditions.wifi();
    observerToken_ = conditions.addObserver([weak = weak_from_this()](bool reachable, bool wifi) {
        // The weak reference keeps a monitor being destroyed from being kept alive or called.
        if (auto self = weak.lock()) self->conditionsChanged(reachable, wifi);
    });
}

void ReachabilityMonitor::stopNotifier() {
    std::lock_guard lock(mutex_);
    if (observerToken_ == 0) return;
    NetworkConditions::shared().removeObserver(observerToken_);
    observerToken_ = 0;
    ++generation_;
}

// Runs on the setter's thread: the state is compared and reported on the monitor's own queue, in the
// order the changes happened.
void ReachabilityMonitor::conditionsChanged(bool reachable, bool wifi) {
    std::uint64_t generation;
    {
        std::lock_guard lock(mutex_);
        generation = generation_;
    }
    queue_->async([weak = weak_from_this(), generation, reachable, wifi = reachable && wifi] {
        auto self = weak.lock();
        if (!self) return;
        Callback callback;
        {
            std::lock_guard lock(self->mutex_);
            // A task queued before stopNotifier carries the old generation and returns here; e.g.
            // queued at generation 3, stop bumps it to 4.
            if (self->generation_ != generation) return;
            // A change in wifi alone also passes and reruns the callback chosen by reachability.
            if (reachable == self->lastReachable_ && wifi == self->lastWifi_) return;
            self->lastReachable_ = reachable;
            self->lastWifi_ = wifi;
            // The callback is copied under the lock and run outside it, on the monitor's queue.
            callback = reachable ? self->reachable_ : self->unreachable_;
        }
        if (callback) callback(*self);
    });
}

}  // namespace zt
