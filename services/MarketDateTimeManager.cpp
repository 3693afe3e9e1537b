#include "services/MarketDateTimeManager.h"

namespace zt {

MarketDateTimeManager& MarketDateTimeManager::sharedMarketDateTimeManager() {
    static MarketDateTimeManager* manager = new MarketDateTimeManager();
    return *manager;
}

MarketDateTimeManager::MarketDateTimeManager() : viewModel_(std::make_unique<MarketDateTimeViewModel>()) {}

MarketDateTimeManager::~MarketDateTimeManager() {
    if (timer_) timer_->invalidate();
    requests_.disposeAll();
}

void MarketDateTimeManager::heart() {
    requestMarketDateTime();
    if (timer_) return;
    // The timer is invalidated before this object goes away, so its block may use it.
    timer_ = DispatchTimer::scheduleOnMain(kRefreshInterval, true, [this] { requestMarketDateTime(); });
}

void MarketDateTimeManager::requestMarketDateTime() {
    // Decoded on the reply's queue; the values change on the main thread, where they are read.
    requests_ += viewModel_->requestMarketDateTime().deliverOnMain().subscribe([this](const MarketDateTimeRep& reply) {
        setCurrentMarketDate(reply.curMarketDate());
        setCurrentMarketTime(reply.curMarketTime());
        setCurrentSysDate(reply.curSysDate());
        setCurrentSysTime(reply.curSysTime());
    });
}

}  // namespace zt
