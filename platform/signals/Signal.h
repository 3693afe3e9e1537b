#pragma once
// Cold signals: a signal is a recipe that runs its subscribe block once for every subscription.
// The block gets the subscriber, sends it values and at most one error or completion, and returns
// a disposable (or nullptr) that releases what the subscription holds: it runs when the
// subscription ends, by a terminal event or by dispose().
//
//   auto numbers = Signal<int>::create([](const SubscriberPtr<int>& s) -> DisposablePtr {
//       s->sendNext(1);
//       s->sendCompleted();
//       return nullptr;
//   });
//   DisposablePtr d = numbers.map([](int n) { return n * 2; }).subscribe([](int n) { ... });
//
// Signals are cheap to copy (they share the block). The block must hand the subscriber to whatever
// sends later (a callback, a subject); the disposable returned by subscribe() holds the subscription
// only weakly, so dropping it neither ends the subscription nor keeps anything alive.
// The operators are in SignalOperators.h, included below.

#include "Subscriber.h"
#include "foundation/DispatchQueue.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

namespace zt {

template <class T>
class Signal;

namespace detail {
template <class S>
struct SignalValue;
template <class U>
struct SignalValue<Signal<U>> {
    using type = U;
};
}  // namespace detail

template <class T>
class Signal {
public:
    using Value = T;
    using SubscribeBlock = std::function<DisposablePtr(const SubscriberPtr<T>&)>;

    // A default signal completes at once without a value.
    Signal() : Signal(empty()) {}

    static Signal create(SubscribeBlock block) { return Signal(std::make_shared<const SubscribeBlock>(std::move(block))); }

    // One value, then completion.
    static Signal just(T value) {
        return create([value = std::move(value)](const SubscriberPtr<T>& s) -> DisposablePtr {
            s->sendNext(value);
            s->sendCompleted();
            return nullptr;
        });
    }
    static Signal empty() {
        return create([](const SubscriberPtr<T>& s) -> DisposablePtr {
            s->sendCompleted();
            return nullptr;
        });
    }
    static Signal error(Error error) {
        return create([error = std::move(error)](const SubscriberPtr<T>& s) -> DisposablePtr {
            s->sendError(error);
            return nullptr;
        });
    }
    // Sends nothing, ever.
    static Signal never() {
        return create([](const SubscriberPtr<T>&) -> DisposablePtr { return nullptr; });
    }

    // Starts a subscription. The returned disposable ends it.
    DisposablePtr subscribe(typename Subscriber<T>::NextFn next, typename Subscriber<T>::ErrorFn error = {},
                            typename Subscriber<T>::CompletedFn completed = {}) const {
        return subscribeWith(Subscriber<T>::make(std::move(next), std::move(error), std::move(completed)));
    }

    // Starts a subscription for an existing subscriber (what operators build on).
    DisposablePtr subscribeWith(const SubscriberPtr<T>& subscriber) const {
        if (!subscriber->isDisposed()) subscriber->addDisposable((*block_)(subscriber));
        return subscriber->weakHandle();
    }

    // ---- Operators (SignalOperators.h). Unless said otherwise, an error of the source is passed on
    // at once and ends the result, and the source's completion completes the result.

    // Each value transformed by `f`.
    template <class F>
    auto map(F f) const -> Signal<std::decay_t<std::invoke_result_t<F&, const T&>>>;
    // The values for which `predicate` holds.
    template <class F>
    Signal filter(F predicate) const;
    // All but the first `count` values.
    Signal skip(std::size_t count) const;
    // The first `count` values, then completion (the source is disposed); take(0) completes at once
    // without subscribing to the source.
    Signal take(std::size_t count) const;
    // The source's events until `trigger` sends a value or completes; then completion, and both
    // subscriptions are disposed. An error of `trigger` is ignored (it only says when to stop).
    // The trigger is subscribed first, so a trigger that fires at once means the source is never
    // subscribed.
    template <class U>
    Signal takeUntil(const Signal<U>& trigger) const;
    // Runs `action` with each value before passing it on.
    template <class F>
    Signal doNext(F action) const;
    // Runs `action` once the source has ended, by an error or by completion, before passing the end
    // on (on the thread the source ends on). A disposed subscription does not run it.
    template <class F>
    Signal doEnded(F action) const;
    // Maps each value to a signal and merges the values of all of them, in arrival order. An error
    // of the source or of any inner signal ends the result; it completes when the source and every
    // inner signal have completed.
    template <class F>
    auto flattenMap(F f) const -> Signal<typename detail::SignalValue<std::decay_t<std::invoke_result_t<F&, const T&>>>::type>;
    // Delivers every event as a task on `queue` (in order for the main and serial queues; the main
    // queue always delivers on a later turn of the main loop). Disposal stops delivery of the tasks
    // not yet run.
    Signal deliverOn(std::shared_ptr<DispatchQueue> queue) const;
    Signal deliverOnMain() const { return deliverOn(DispatchQueue::main()); }
    // Runs the subscription (the subscribe block) as a task on `queue`.
    Signal subscribeOn(std::shared_ptr<DispatchQueue> queue) const;

private:
    explicit Signal(std::shared_ptr<const SubscribeBlock> block) : block_(std::move(block)) {}

    std::shared_ptr<const SubscribeBlock> block_;
};

}  // namespace zt

#include "SignalOperators.h"
