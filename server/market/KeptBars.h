#pragma once
// What the day, week and month charts keep, and its bound. The application's chart of each period
// shows 200 bars, and its 20-bar average reads the 19 before them: 219 bars, the current one and the
// 218 finished before it. For each security and period those finished bars are kept, with the days
// of the current bar before today summed, so that the application's charts of every security are
// drawn from them with today's values alone read afresh. They are made on the trading day that first
// asks for them, from the bars kept the day before where those still stand; a longer chart's older
// bars are drawn in passing and not kept. So what the charts keep is bounded by the securities alone,
// however many bars of however many securities clients ask for: 3 periods x 219 bars x 28 bytes, some
// 18 kB a security (53 MB for the market's 2,903). Safe from any thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

namespace zt::server {

// One bar of finished days, as kept, in 28 bytes: its volume (shares) and amount (yuan) take 48 bits
// each, some ten times what a month of the whole market's trading comes to. The bars of a run follow
// one another back from today's, which gives each its date, and the close before each is the price
// of the bar before it.
struct KeptBar {
    KeptBar(uint32_t open, uint32_t high, uint32_t low, uint32_t price, uint64_t volume, uint64_t amount);

    uint64_t volume() const { return uint64_t{volumeHigh} << 32 | volumeLow; }
    uint64_t amount() const { return uint64_t{amountHigh} << 32 | amountLow; }

    uint32_t open = 0;
    uint32_t high = 0;
    uint32_t low = 0;
    uint32_t price = 0;
    uint32_t volumeLow = 0;
    uint32_t amountLow = 0;
    uint16_t volumeHigh = 0;
    uint16_t amountHigh = 0;
};

// The bars kept of one security and period on one trading day.
struct KeptRun {
    int64_t today = 0;
    std::vector<KeptBar> bars;  // finished, oldest first, the newest the one before today's
    int64_t oldestDay = 0;      // the first day of the oldest bar, today's when none is finished
    uint32_t prevPrice = 0;     // the close of the day before it
    // The days of today's bar before today, summed; none when today is its first.
    std::optional<KeptBar> todaysBefore;
};

class KeptBars {
public:
    static constexpr size_t kBarsShown = 200;
    static constexpr size_t kAverageReadsBefore = 19;
    // The finished bars kept: those the application's chart reaches, the current one aside.
    static constexpr size_t kFinishedBars = kBarsShown + kAverageReadsBefore - 1;

    // The run of security `id`'s bars of `period` (day, week or month) on `today`: the one kept for
    // that day, else the one `make(before)` makes, where `before` is the run kept for another day
    // (null when none is). Others asking meanwhile wait for it rather than make it again.
    template <class Make>
    std::shared_ptr<const KeptRun> run(uint32_t id, uint32_t period, int64_t today, Make&& make) {
        Slot& slot = slotOf(id, period);
        std::lock_guard lock(slot.mutex);
        if (slot.run && slot.run->today == today) return slot.run;
        auto made = std::make_shared<const KeptRun>(make(slot.run.get()));
        bars_.fetch_add(made->bars.size() + made->todaysBefore.has_value(), std::memory_order_relaxed);
        if (slot.run) bars_.fetch_sub(slot.run->bars.size() + slot.run->todaysBefore.has_value(), std::memory_order_relaxed);
        slot.run = made;
        return made;
    }

    // The runs and bars kept, of all securities and periods together.
    struct Kept {
        size_t runs = 0;
        size_t bars = 0;
    };
    Kept kept() const;

private:
    struct Slot {
        std::mutex mutex;
        std::shared_ptr<const KeptRun> run;
    };
    Slot& slotOf(uint32_t id, uint32_t period);

    mutable std::shared_mutex mutex_;
    std::unordered_map<uint64_t, std::unique_ptr<Slot>> slots_;  // by id and period; never removed
    std::atomic<size_t> bars_{0};
};

}  // namespace zt::server
