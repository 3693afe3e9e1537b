#pragma once
// The market clock: the market's trading date and time and the server's own date and time as the
// server last reported them (service 20000). Started once a service server is known; from then on
// it asks again every 600 seconds for the rest of the run, and at once when any reply names a
// later market date (the market opened since it last asked: the request layer tells it of every
// dated reply), or any date while it has had no answer. All four values are 0 until the first
// good reply; a failed request leaves them as they were. Lists of one market day follow the date
// it stores through marketDateChanged().

#include "foundation/DispatchTimer.h"
#include "services/MarketDateTimeViewModel.h"
#include "signals/Disposable.h"
#include "signals/Subject.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace zt {

class MarketDateTimeManager {
public:
    static constexpr Duration kRefreshInterval = std::chrono::seconds(600);

    // The process-wide clock, created on first use and never released.
    static MarketDateTimeManager& sharedMarketDateTimeManager();

    MarketDateTimeManager();
    // Stops the timer and drops replies still on their way.
    ~MarketDateTimeManager();
    MarketDateTimeManager(const MarketDateTimeManager&) = delete;
    MarketDateTimeManager& operator=(const MarketDateTimeManager&) = delete;

    // Asks now and, the first time only, arms the repeating timer. Main thread.
    void heart();
    // Asks once; a reply is stored on the main thread. The request is kept only while it runs.
    void requestMarketDateTime();
    // A reply dated `date` arrived: a date later than the clock's, or any date while the clock has
    // had no answer, asks the clock again at once, unless a request is out already. Main thread.
    void marketDateSeen(std::int64_t date);
    // Requests sent and not yet answered (main thread).
    std::size_t requestsInFlight() const { return inFlight_.size(); }

    // yyyymmdd
    std::int64_t currentMarketDate() const { return currentMarketDate_.load(); }
    std::int64_t currentMarketTime() const { return currentMarketTime_.load(); }
    std::int64_t currentSysDate() const { return currentSysDate_.load(); }
    std::int64_t currentSysTime() const { return currentSysTime_.load(); }
    // Stores the date; a date other than the one held is sent on marketDateChanged().
    void setCurrentMarketDate(std::int64_t value);
    void setCurrentMarketTime(std::int64_t value) { currentMarketTime_.store(value); }
    void setCurrentSysDate(std::int64_t value) { currentSysDate_.store(value); }
    void setCurrentSysTime(std::int64_t value) { currentSysTime_.store(value); }

    // Sends the market date each time the one stored changes (the market's day moved on, the
    // first answer), on the main thread; nothing at subscription.
    Signal<std::int64_t> marketDateChanged() const { return marketDateChanged_.signal(); }

    const std::shared_ptr<DispatchTimer>& timer() const { return timer_; }
    MarketDateTimeViewModel& viewModel() { return *viewModel_; }

private:
    std::atomic<std::int64_t> currentMarketDate_{0};
    std::atomic<std::int64_t> currentMarketTime_{0};
    std::atomic<std::int64_t> currentSysDate_{0};
    std::atomic<std::int64_t> currentSysTime_{0};
    Subject<std::int64_t> marketDateChanged_;
    std::shared_ptr<DispatchTimer> timer_;
    std::unique_ptr<MarketDateTimeViewModel> viewModel_;
    // Main thread only.
    std::vector<DisposablePtr> inFlight_;
};

}  // namespace zt
