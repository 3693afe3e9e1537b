#pragma once
// A control's events as a signal: each event of `events` sends a value, until the subscription is
// disposed (the action is then removed) or the control goes away (the signal completes then only
// by disposal). Combine with takeUntil to end it, e.g. at a cell's next reuse.

#include "signals/Signal.h"
#include "views/Control.h"

#include <memory>

namespace zt {

inline Signal<Unit> controlEventSignal(const std::shared_ptr<Control>& control, unsigned events) {
    std::weak_ptr<Control> weakControl = control;
    return Signal<Unit>::create([weakControl, events](const SubscriberPtr<Unit>& subscriber) -> DisposablePtr {
        auto control = weakControl.lock();
        if (!control) {
            subscriber->sendCompleted();
            return nullptr;
        }
        // The action keeps the subscription alive until it is disposed.
        auto id = control->addTarget(events, [subscriber](Control&) { subscriber->sendNext(Unit{}); });
        return Disposable::make([weakControl, id] {
            if (auto control = weakControl.lock()) control->removeTarget(id);
        });
    });
}

}  // namespace zt
