#pragma once
// Notifications as a signal: each notification of that name (from that sender, when one is given)
// is sent on the posting thread until the subscription is disposed. It never completes; tie it to
// its owner's lifetime with a ScopedDisposable or takeUntil(). The centre must outlive the
// subscription (the default centre lives for the whole run).

#include "Signal.h"
#include "foundation/NotificationCenter.h"

namespace zt {

inline Signal<Notification> notificationSignal(std::string name, const void* sender = nullptr,
                                               NotificationCenter& center = NotificationCenter::defaultCenter()) {
    return Signal<Notification>::create(
        [name = std::move(name), sender, &center](const SubscriberPtr<Notification>& subscriber) -> DisposablePtr {
            auto id = center.addObserver(name, sender, [subscriber](const Notification& n) { subscriber->sendNext(n); });
            return Disposable::make([&center, id] { center.removeObserver(id); });
        });
}

}  // namespace zt
