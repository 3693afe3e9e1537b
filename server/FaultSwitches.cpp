/*
 * Holds a Fault per service id behind one mutex, along with the release callbacks of answers held
 * under a hold switch. holdUntilChanged stores a release only while that service's current Fault
 * has hold set. set, clear and clearAll take the affected releases out under the lock and run them
 * after unlocking. setKeepingHeld changes the switch but leaves stored releases alone. releaseHeld
 * runs a single release chosen by its position. A release is any callable, and std::mutex is not
 * recursive, so running one under mutex_ would deadlock if it called back into this object.
 */
#include "FaultSwitches.h"

#include <utility>

namespace zt::server {

void FaultSwitches::set(int32_t service, Fault fault) {
    std::vector<std::function<void()>> releases;
    {
        std::lock_guard lock(mutex_);
        faults_[service] = fault;
        // takeReleases expects mutex_ to be held, which is why it is called inside this scope.
        releases = takeReleases(service);
    }
    // The releases run after the lock_guard is gone, in the order they were held.
    run(std::move(releases));
}

void FaultSwitches::setKeepingHeld(int32_t service, Fault fault) {
    std::lock_guard lock(mutex_);
    faults_[service] = fault;
}

void FaultSwitches::clear(int32_t service) {
    std::vector<std::function<void()>> releases;
    {
        std::lock_guard lock(mutex_);
        faults_.erase(service);
        releases = takeReleases(service);
    }
    run(std::move(releases));
}

void FaultSwitches::clearAll() {
    std::vector<std::function<void()>> releases;
    {
        std::lock_guard lock(mutex_);
        faults_.clear();
        // Services are visited in ascending id order (std::map), and each service's releases in
        // the order they were held.
        for (auto& [service, waiting] : releases_)
            for (auto& release : waiting) releases.push_back(std::move(release));
        releases_.clear();
    }
    run(std::move(releases));
}

Fault FaultSwitches::get(int32_t service) const {
    std::lock_guard lock(mutex_);
    auto found = faults_.find(service);
    // An unset service gets a default Fault: zero delay and every switch off.
    return found == faults_.end() ? Fault{} : found->second;
}

bool FaultSwitches::holdUntilChanged(int32_t service, std::function<void()> release) {
    std::lock_guard lock(mutex_);
    auto found = faults_.find(service);
    // When the switch is absent or its hold is off, the release is not stored and is destroyed
    // with the parameter.
    if (found == faults_.end() || !found->second.hold) return false;
    releases_[service].push_back(std::move(release));
    return true;
}

size_t FaultSwitches::heldCount(int32_t service) const {
    std::lock_guard lock(mutex_);
    auto found = releases_.find(service);
    return found == releases_.end() ? 0 : found->second.size();
}

bool FaultSwitches::releaseHeld(int32_t service, size_t position) {
    std::function<void()> release;
    {
        std::lock_guard lock(mutex_);
        auto found = releases_.find(service);
        if (found == releases_.end() || position >= found->second.size()) return false;
        release = std::move(found->second[position]);
        // Erasing shifts later releases down. With [A, B, C] held, releaseHeld(s, 0) runs A, and B
        // becomes position 0.
        found->second.erase(found->second.begin() + static_cast<std::ptrdiff_t>(position));
    }
    release();
    return true;
}

// Must be called with mutex_ held. It returns an empty vector when the service has nothing held,
// and it removes the map entry.
std::vector<std::function<void()>> FaultSwitches::takeReleases(int32_t service) {
    auto found = releases_.find(service);
    if (found == releases_.end()) return {};
    auto releases = std::move(found->second);
    releases_.erase(found);
    return releases;
}

void FaultSwitches::run(std::vector<std::function<void()>> releases) {
    for (auto& release : releases) release();
}

}  // namespace zt::server
