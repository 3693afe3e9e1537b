#pragma once
// The base of view models: an `active` flag that a screen sets while it is visible, and signals
// for becoming active and inactive.
//
// didBecomeActiveSignal() sends each time `active` turns true, didBecomeInactiveSignal() each time
// it turns false; each also sends once at subscription when the flag already has its value (so a
// new view model's inactive signal fires at once). Setting the value the flag already has sends
// nothing. The signals send on the thread that sets the flag and complete when the view model
// goes away; they do not keep it alive.

#include "PropertySignals.h"

#include <atomic>

namespace zt {

class ViewModel {
public:
    ViewModel() = default;
    virtual ~ViewModel() = default;
    ViewModel(const ViewModel&) = delete;
    ViewModel& operator=(const ViewModel&) = delete;

    bool active() const { return active_.value(); }
    void setActive(bool active) {
        if (flag_.exchange(active) == active) return;
        active_.set(active);
    }

    Signal<Unit> didBecomeActiveSignal() const { return whenActiveIs(true); }
    Signal<Unit> didBecomeInactiveSignal() const { return whenActiveIs(false); }

    // The flag as an observable property.
    const Observable<bool>& activeProperty() const { return active_; }

private:
    Signal<Unit> whenActiveIs(bool wanted) const {
        return observeValues(active_).filter([wanted](bool active) { return active == wanted; }).map([](bool) { return Unit{}; });
    }

    std::atomic<bool> flag_{false};
    Observable<bool> active_{false};
};

}  // namespace zt
