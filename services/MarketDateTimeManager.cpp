#include "services/MarketDateTimeManager.h"

#include "foundation/Clock.h"
#include "foundation/DispatchQueue.h"

#include <algorithm>
#include <utility>

namespace zt {

MarketDateTimeManager& MarketDateTimeManager::sharedMarketDateTimeManager() {
    static MarketDateTimeManager* manager = new MarketDateTimeManager();
    return *manager;
}

MarketDateTimeManager::MarketDateTimeManager() : viewModel_(std::make_unique<MarketDateTimeViewModel>()) {}

MarketDateTimeManager::~MarketDateTimeManager() {
    if (timer_) timer_->invalidate();
    if (tick_) tick_->invalidate();
    for (auto& request : std::exchange(inFlight_, {})) request->dispose();
}

void MarketDateTimeManager::setCurrentMarketDate(std::int64_t value) {
    if (currentMarketDate_.exchange(value) == value) return;
    runOnMain([changed = marketDateChanged_, value] { changed.sendNext(value); });
}

void MarketDateTimeManager::heart() {
    requestMarketDateTime();
    if (timer_) return;
    // The timer is invalidated before this object goes away, so its block may use it.
    timer_ = DispatchTimer::scheduleOnMain(kRefreshInterval, true, [this] { requestMarketDateTime(); });
}

void MarketDateTimeManager::marketDateSeen(std::int64_t date) {
    // A clock without an answer (its first ask failed) asks at the first dated reply rather than
    // ten minutes on. One request at a time: one out may have left before the open, and then the
    // next reply of the later date asks again.
    const std::int64_t current = currentMarketDate();
    if (date != 0 && (current == 0 || date > current) && inFlight_.empty()) requestMarketDateTime();
}

void MarketDateTimeManager::requestMarketDateTime() {
    // Decoded on the reply's queue; the values change on the main thread, where they are read.
    // Each request is forgotten once it has ended, so a whole run keeps none of its ten-minute asks.
    auto request = std::make_shared<DisposablePtr>();
    auto ended = std::make_shared<bool>(false);
    auto end = [this, request, ended] {
        *ended = true;
        if (*request) std::erase(inFlight_, *request);
    };
    auto subscription = viewModel_->requestMarketDateTime().deliverOnMain().subscribe(
        [this](const MarketDateTimeRep& reply) {
            setCurrentMarketDate(reply.curMarketDate());
            setCurrentMarketTime(reply.curMarketTime());
            setCurrentSysDate(reply.curSysDate());
            setCurrentSysTime(reply.curSysTime());
            answered(reply);
        },
        [end](const Error&) { end(); }, [end] { end(); });
    if (*ended) return;
    *request = subscription;
    inFlight_.push_back(std::move(subscription));
}

void MarketDateTimeManager::answered(const MarketDateTimeRep& reply) {
    const auto serverTime = marketWallTime(reply.curSysDate(), reply.curSysTime());
    if (!serverTime) return;
    answeredServerTime_ = serverTime;
    answeredAt_ = Clock::now();
    // An answer stamped before the open (asked just before it) leaves that open to come.
    nextOpen_ = nextMarketOpen(*serverTime);
    openAskDue_ = false;
    armTick();
}

std::optional<MarketWallTime> MarketDateTimeManager::serverNow() const {
    if (!answeredServerTime_) return std::nullopt;
    return *answeredServerTime_ + std::chrono::floor<std::chrono::seconds>(Clock::now() - answeredAt_);
}

void MarketDateTimeManager::tick() {
    if (auto now = serverNow(); now && *now >= nextOpen_) {
        openAskDue_ = true;
        nextOpen_ = nextMarketOpen(*now);
    }
    // One ask at a time: one out may be the ask at the open, whose answer ends it.
    if (openAskDue_ && inFlight_.empty()) requestMarketDateTime();
    armTick();
    ticked_.sendNext(Unit{});
}

void MarketDateTimeManager::armTick() {
    if (tick_) tick_->invalidate();
    const auto now = serverNow();
    if (!now) return;
    const Duration untilOpen = std::max<Duration>(nextOpen_ - *now, Duration::zero());
    // The clock outlives its timers (the destructor invalidates them), so the block may use it.
    tick_ = DispatchTimer::scheduleOnMain(std::min(kTickInterval, untilOpen), false, [this] { tick(); });
}

}  // namespace zt
