#include "KeptBars.h"

namespace zt::server {

KeptBars::Slot& KeptBars::slotOf(uint32_t id, uint32_t period) {
    const uint64_t key = static_cast<uint64_t>(id) << 32 | period;
    {
        std::shared_lock lock(mutex_);
        if (auto found = slots_.find(key); found != slots_.end()) return *found->second;
    }
    std::unique_lock lock(mutex_);
    auto& slot = slots_[key];
    if (!slot) slot = std::make_unique<Slot>();
    return *slot;  // its place stays while others are added
}

KeptBars::Kept KeptBars::kept() const {
    std::shared_lock lock(mutex_);
    return {slots_.size(), bars_.load(std::memory_order_relaxed)};
}

}  // namespace zt::server
