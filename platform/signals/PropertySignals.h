#pragma once
// Observable properties as signals, and signals bound to properties.
//
// observeValues() sends the property's value at subscription and then the value of every set;
// observeChanges() sends only the later sets. Like the property itself they send on every set,
// on the setting thread (add deliverOnMain() for screens). Both complete when the property goes
// away. Neither keeps the property alive.

#include "Signal.h"
#include "foundation/Observable.h"

namespace zt {

namespace detail {

template <class T>
Signal<T> observeProperty(std::weak_ptr<ObservableCore<T>> weakCore, bool withCurrent) {
    return Signal<T>::create([weakCore, withCurrent](const SubscriberPtr<T>& subscriber) -> DisposablePtr {
        auto core = weakCore.lock();
        if (!core) {
            subscriber->sendCompleted();
            return nullptr;
        }
        // Owned by the property's observer entry: released (completing the subscription) when the
        // property goes away; a no-op when the subscription has ended first.
        struct CompleteOnRelease {
            explicit CompleteOnRelease(SubscriberPtr<T> s) : subscriber(std::move(s)) {}
            CompleteOnRelease(const CompleteOnRelease&) = delete;
            ~CompleteOnRelease() { subscriber->sendCompleted(); }
            SubscriberPtr<T> subscriber;
        };
        auto guard = std::make_shared<CompleteOnRelease>(subscriber);
        auto id = core->observe([guard](const T& value) { guard->subscriber->sendNext(value); }, withCurrent);
        return Disposable::make([weakCore, id] {
            if (auto core = weakCore.lock()) core->removeObserver(id);
        });
    });
}

}  // namespace detail

template <class T>
Signal<T> observeValues(const Observable<T>& property) {
    return detail::observeProperty<T>(property.core(), true);
}

template <class T>
Signal<T> observeChanges(const Observable<T>& property) {
    return detail::observeProperty<T>(property.core(), false);
}

// Sets `property` to every value of `signal` until the signal ends or the returned disposable is
// disposed. Values that arrive after the property has gone away are dropped.
template <class T>
DisposablePtr bindProperty(Observable<T>& property, const Signal<T>& signal) {
    return signal.subscribe([weakCore = property.core()](const T& value) {
        if (auto core = weakCore.lock()) core->set(value);
    });
}

}  // namespace zt
