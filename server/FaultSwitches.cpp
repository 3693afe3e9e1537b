#include "FaultSwitches.h"

namespace zt::server {

void FaultSwitches::set(int32_t service, Fault fault) {
    std::lock_guard lock(mutex_);
    faults_[service] = fault;
}

void FaultSwitches::clear(int32_t service) {
    std::lock_guard lock(mutex_);
    faults_.erase(service);
}

void FaultSwitches::clearAll() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

Fault FaultSwitches::get(int32_t service) const {
    std::lock_guard lock(mutex_);
    auto found = faults_.find(service);
    return found == faults_.end() ? Fault{} : found->second;
}

}  // namespace zt::server
