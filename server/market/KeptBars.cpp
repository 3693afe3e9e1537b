/*
 * Builds kept bars, checking that their volume and amount fit, and finds or adds the slot of a
 * security and period.
 */
#include "KeptBars.h"

#include <stdexcept>

namespace zt::server {

KeptBar::KeptBar(uint32_t open, uint32_t high, uint32_t low, uint32_t price, uint64_t volume, uint64_t amount)
    : open(open),
      high(high),
      low(low),
      price(price),
      volumeLow(static_cast<uint32_t>(volume)),
      amountLow(static_cast<uint32_t>(amount)),
      volumeHigh(static_cast<uint16_t>(volume >> 32)),
      amountHigh(static_cast<uint16_t>(amount >> 32)) {
    // Wider values would lose their upper bits, so the bar is refused instead.
    if ((volume | amount) >> 48) throw std::overflow_error("a kept bar's volume or amount past 48 bits");
}

static_assert(sizeof(KeptBar) == 28);

KeptBars::Slot& KeptBars::slotOf(uint32_t id, uint32_t period) {
    // Id in the upper 32 bits, period in the lower.
    const uint64_t key = static_cast<uint64_t>(id) << 32 | period;
    {
        std::shared_lock lock(mutex_);
        if (auto found = slots_.find(key); found != slots_.end()) return *found->second;
    }
    // Another thread may have added the key between the two locks; operator[] then finds it and
    // make_unique is skipped.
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
