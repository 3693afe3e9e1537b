#include "services/DayBoundList.h"

#include "foundation/DispatchQueue.h"
#include "services/MarketDateTimeManager.h"
#include "services/MarketDay.h"
#include "signals/Disposable.h"

#include <algorithm>
#include <utility>

namespace zt {

struct DayBoundList::State : std::enable_shared_from_this<State> {
    State(const ViewModel& owner, std::vector<const Load*> loads) : owner(owner), loads(std::move(loads)) {}

    bool loading() const {
        return std::any_of(loads.begin(), loads.end(), [](const Load* load) { return load->isExecuting(); });
    }
    bool isBehind() const {
        const auto clockDay = static_cast<std::uint32_t>(MarketDateTimeManager::sharedMarketDateTimeManager().currentMarketDate());
        const auto listDay = static_cast<std::uint32_t>(day);
        return clockDay != 0 && (listDay == 0 || isEarlierMarketDay(listDay, clockDay));
    }
    // After the change that asked for it has been told to everyone else.
    void later(void (State::*check)()) {
        dispatchMain([weak = weak_from_this(), check] {
            if (auto self = weak.lock()) (self.get()->*check)();
        });
    }
    void dayChanged() {
        // The load out asked for the day before: the list follows once it has shown it.
        if (loading()) afterLoad = true;
        else moveOn();
    }
    void loadEnded() {
        // A load that failed is asked again at the next tick, never at once.
        const bool failed = std::exchange(loadFailed, false);
        if (std::exchange(afterLoad, false) && !failed) moveOn();
    }
    void moveOn() {
        if (reload && owner.active() && !loading() && isBehind()) reload();
    }

    const ViewModel& owner;
    const std::vector<const Load*> loads;
    std::function<void()> reload;
    std::int64_t day = 0;
    bool afterLoad = false;
    // The load that ended last ended in an error (told before its end's check runs).
    bool loadFailed = false;
    ScopedDisposable subscriptions;
};

DayBoundList::DayBoundList(const ViewModel& owner, std::vector<const Load*> loads)
    : state_(std::make_shared<State>(owner, std::move(loads))) {}

DayBoundList::~DayBoundList() = default;

void DayBoundList::follow(std::function<void()> reload) {
    state_->reload = std::move(reload);
    auto when = [weak = std::weak_ptr<State>(state_)](void (State::*check)()) {
        return [weak, check](const auto&) {
            if (auto state = weak.lock()) state->later(check);
        };
    };
    auto& clock = MarketDateTimeManager::sharedMarketDateTimeManager();
    state_->subscriptions += clock.marketDateChanged().subscribe(when(&State::dayChanged));
    state_->subscriptions += clock.ticked().subscribe(when(&State::moveOn));
    state_->subscriptions += state_->owner.didBecomeActiveSignal().subscribe(when(&State::moveOn));
    for (const Load* load : state_->loads) {
        state_->subscriptions += load->errors().subscribe([weak = std::weak_ptr<State>(state_)](const Error&) {
            if (auto state = weak.lock()) state->loadFailed = true;
        });
        state_->subscriptions += load->executing().filter([](bool running) { return !running; }).subscribe(when(&State::loadEnded));
    }
}

void DayBoundList::setDay(std::int64_t day) { state_->day = day; }

std::int64_t DayBoundList::day() const { return state_->day; }

}  // namespace zt
