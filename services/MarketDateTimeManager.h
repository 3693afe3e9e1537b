#pragma once
// The market clock: the market's trading date and time and the server's own date and time as the
// server last reported them (service 20000). Started once a service server is known; from then on
// it asks again every 600 seconds for the rest of the run, and at once when any reply names a
// later market date (the market opened since it last asked: the request layer tells it of every
// dated reply), or any date while it has had no answer. All four values are 0 until the first
// good reply; a failed request leaves them as they were.
//
// The clock owns the moments the market's day changes. From its first answer on it ticks once a
// minute and at the open (MarketOpen.h), by the server's time of its last answer and the time
// passed since: at the open it asks for the date, and at each tick after it again until an ask
// made since the open is answered. Lists of one market day follow the date it stores through
// marketDateChanged() and its ticks through ticked() (DayBoundList.h).

#include "foundation/DispatchTimer.h"
#include "services/MarketDateTimeViewModel.h"
#include "services/MarketOpen.h"
#include "signals/Disposable.h"
#include "signals/Subject.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace zt {

class MarketDateTimeManager {
public:
    static constexpr Duration kRefreshInterval = std::chrono::seconds(600);
    static constexpr Duration kTickInterval = std::chrono::seconds(60);

    // The process-wide clock, created on first use and never released.
    static MarketDateTimeManager& sharedMarketDateTimeManager();

    MarketDateTimeManager();
    // Stops the timers and drops replies still on their way.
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
    // Sends at each of the clock's own ticks, on the main thread, once it has had an answer.
    Signal<Unit> ticked() const { return ticked_.signal(); }

    const std::shared_ptr<DispatchTimer>& timer() const { return timer_; }
    MarketDateTimeViewModel& viewModel() { return *viewModel_; }

private:
    // A good reply: the server's time then, the next open after it, and the next tick. Main thread.
    void answered(const MarketDateTimeRep& reply);
    // The server's time now, as its last answer and the time passed since tell; none before it.
    std::optional<MarketWallTime> serverNow() const;
    void tick();
    // The next tick: a minute on, or the open when that comes first.
    void armTick();

    std::atomic<std::int64_t> currentMarketDate_{0};
    std::atomic<std::int64_t> currentMarketTime_{0};
    std::atomic<std::int64_t> currentSysDate_{0};
    std::atomic<std::int64_t> currentSysTime_{0};
    Subject<std::int64_t> marketDateChanged_;
    Subject<Unit> ticked_;
    std::shared_ptr<DispatchTimer> timer_;
    std::unique_ptr<MarketDateTimeViewModel> viewModel_;
    // Main thread only.
    std::vector<DisposablePtr> inFlight_;
    std::shared_ptr<DispatchTimer> tick_;
    std::optional<MarketWallTime> answeredServerTime_;
    TimePoint answeredAt_{};
    MarketWallTime nextOpen_{};
    // The open has come and no ask made since has been answered.
    bool openAskDue_ = false;
};

}  // namespace zt
