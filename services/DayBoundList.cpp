#include "services/DayBoundList.h"

#include "foundation/DispatchQueue.h"
#include "services/MarketDateTimeManager.h"
#include "services/MarketDay.h"
#include "signals/Disposable.h"

#include <algorithm>

namespace zt {

struct DayBoundList::State : std::enable_shared_from_this<State> {
    State(const ViewModel& owner, std::vector<const Load*> loads) : owner(owner), loads(std::move(loads)) {}

    bool loading() const {
        return std::any_of(loads.begin(), loads.end(), [](const Load* load) { return load->isExecuting(); });
    }
    bool isBehind() const {
        const auto clockDay = MarketDateTimeManager::sharedMarketDateTimeManager().currentMarketDate();
        return isEarlierMarketDay(static_cast<std::uint32_t>(day), static_cast<std::uint32_t>(clockDay));
    }
    // After the change that asked for it has been told to everyone else.
    void moveOnLater() {
        dispatchMain([weak = weak_from_this()] {
            if (auto self = weak.lock()) self->moveOn();
        });
    }
    void moveOn() {
        if (reload && owner.active() && !loading() && isBehind()) reload();
    }

    const ViewModel& owner;
    const std::vector<const Load*> loads;
    std::function<void()> reload;
    std::int64_t day = 0;
    ScopedDisposable subscriptions;
};

DayBoundList::DayBoundList(const ViewModel& owner, std::vector<const Load*> loads)
    : state_(std::make_shared<State>(owner, std::move(loads))) {}

DayBoundList::~DayBoundList() = default;

void DayBoundList::follow(std::function<void()> reload) {
    state_->reload = std::move(reload);
    auto moveOn = [weak = std::weak_ptr<State>(state_)](const auto&) {
        if (auto state = weak.lock()) state->moveOnLater();
    };
    state_->subscriptions += MarketDateTimeManager::sharedMarketDateTimeManager().marketDateChanged().subscribe(moveOn);
    state_->subscriptions += state_->owner.didBecomeActiveSignal().subscribe(moveOn);
    for (const Load* load : state_->loads)
        state_->subscriptions += load->executing().filter([](bool running) { return !running; }).subscribe(moveOn);
}

void DayBoundList::setDay(std::int64_t day) { state_->day = day; }

std::int64_t DayBoundList::day() const { return state_->day; }

}  // namespace zt
