/*
 * Builds each operator as a new signal whose subscribe block subscribes to the source with an
 * intermediate subscriber that forwards into the downstream subscriber `out`. The intermediate
 * subscription's handle is returned from the block, so `out` holds it and it is released when
 * `out` ends. flattenMap, merge and combineLatest keep a shared state object: a counter of sources
 * still running, a compound disposable holding every subscription, and for combineLatest a mutex
 * over the latest values. Signal.h includes this file after declaring Signal, so these definitions
 * always see the full class.
 */
#pragma once
// The operators of Signal<T> (declared and described in Signal.h), and the combining functions
// merge() and combineLatest(). Include Signal.h rather than this file.

#include "Signal.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

namespace zt {

namespace detail {

// A subscriber that passes errors and completion of its source straight on to `out`, and values
// through `onNext`.
template <class T, class U, class OnNext>
SubscriberPtr<T> forwarding(const SubscriberPtr<U>& out, OnNext onNext) {
    // Ending `out` also ends the source subscription that `out` holds, so the source needs no
    // separate disposal on a terminal event.
    return Subscriber<T>::make(
        std::move(onNext), [out](const Error& error) { out->sendError(error); }, [out] { out->sendCompleted(); });
}

}  // namespace detail

template <class T>
template <class F>
auto Signal<T>::map(F f) const -> Signal<std::decay_t<std::invoke_result_t<F&, const T&>>> {
    using U = std::decay_t<std::invoke_result_t<F&, const T&>>;
    // The source is captured by value, which copies only its shared block; `mutable` lets a
    // stateful `f` keep its state across values.
    return Signal<U>::create([source = *this, f](const SubscriberPtr<U>& out) {
        return source.subscribeWith(detail::forwarding<T>(out, [out, f](const T& value) mutable { out->sendNext(f(value)); }));
    });
}

template <class T>
template <class F>
Signal<T> Signal<T>::filter(F predicate) const {
    return create([source = *this, predicate](const SubscriberPtr<T>& out) {
        // The predicate is copied once per subscription, so a stateful predicate starts fresh for
        // each subscriber.
        return source.subscribeWith(detail::forwarding<T>(out, [out, predicate](const T& value) mutable {
            if (predicate(value)) out->sendNext(value);
        }));
    });
}

template <class T>
Signal<T> Signal<T>::skip(std::size_t count) const {
    return create([source = *this, count](const SubscriberPtr<T>& out) {
        // Deliveries to one subscriber are serialised, so a plain counter suffices.
        return source.subscribeWith(detail::forwarding<T>(out, [out, left = count](const T& value) mutable {
            if (left > 0) {
                --left;
                return;
            }
            out->sendNext(value);
        }));
    });
}

template <class T>
Signal<T> Signal<T>::take(std::size_t count) const {
    // This avoids subscribing to the source at all, as the lambda below could only complete after
    // a first value.
    if (count == 0) return empty();
    return create([source = *this, count](const SubscriberPtr<T>& out) {
        return source.subscribeWith(detail::forwarding<T>(out, [out, left = count](const T& value) mutable {
            // This guards against values that still arrive after completion. With take(2): a is
            // sent and left becomes 1, b is sent and left becomes 0, then completion.
            if (left == 0) return;
            out->sendNext(value);
            if (--left == 0) out->sendCompleted();  // ends `out`, which disposes the source
        }));
    });
}

template <class T>
template <class U>
Signal<T> Signal<T>::takeUntil(const Signal<U>& trigger) const {
    return create([source = *this, trigger](const SubscriberPtr<T>& out) -> DisposablePtr {
        // The empty error function is what makes a trigger error do nothing.
        auto stop = Subscriber<U>::make([out](const U&) { out->sendCompleted(); }, {}, [out] { out->sendCompleted(); });
        auto triggerSubscription = trigger.subscribeWith(stop);
        // The trigger may complete `out` during subscribeWith; in that case the source is never
        // subscribed and only the trigger's handle is kept.
        if (out->isDisposed()) return triggerSubscription;
        auto sourceSubscription = source.subscribeWith(detail::forwarding<T>(out, [out](const T& value) { out->sendNext(value); }));
        // Both handles are disposed together when `out` ends, whichever of them ended it.
        return std::make_shared<CompoundDisposable>(std::vector<DisposablePtr>{triggerSubscription, sourceSubscription});
    });
}

template <class T>
template <class F>
Signal<T> Signal<T>::doNext(F action) const {
    return create([source = *this, action](const SubscriberPtr<T>& out) {
        return source.subscribeWith(detail::forwarding<T>(out, [out, action](const T& value) mutable {
            action(value);
            out->sendNext(value);
        }));
    });
}

template <class T>
template <class F>
Signal<T> Signal<T>::doEnded(F action) const {
    return create([source = *this, action](const SubscriberPtr<T>& out) {
        return source.subscribeWith(Subscriber<T>::make([out](const T& value) { out->sendNext(value); },
                                                        [out, action](const Error& error) mutable {
                                                            // The action runs before the end is passed on, so it
                                                            // has finished by the time downstream sees the
                                                            // error.
                                                            action();
                                                            out->sendError(error);
                                                        },
                                                        [out, action]() mutable {
                                                            action();
                                                            out->sendCompleted();
                                                        }));
    });
}

template <class T>
template <class F>
auto Signal<T>::flattenMap(F f) const
    -> Signal<typename detail::SignalValue<std::decay_t<std::invoke_result_t<F&, const T&>>>::type> {
    using U = typename detail::SignalValue<std::decay_t<std::invoke_result_t<F&, const T&>>>::type;
    return Signal<U>::create([source = *this, f](const SubscriberPtr<U>& out) -> DisposablePtr {
        struct State {
            std::shared_ptr<CompoundDisposable> subscriptions = std::make_shared<CompoundDisposable>();
            // fetch_sub returns the previous count, so a previous count of 1 marks the last
            // finisher. Example: the source sends two values (3), one inner completes (2), the
            // source completes (1), the other inner completes (0, completion sent).
            std::atomic<std::size_t> active{1};  // the source plus every running inner signal
        };
        auto state = std::make_shared<State>();
        auto finishOne = [out, state] {
            if (state->active.fetch_sub(1) == 1) out->sendCompleted();
        };
        auto outer = Subscriber<T>::make(
            [out, state, f, finishOne](const T& value) mutable {
                Signal<U> inner = f(value);
                // The count is raised before subscribing because an inner that completes during
                // subscribeWith would otherwise let the count reach 0 while the source still runs.
                state->active.fetch_add(1);
                // The slot is added before the inner subscribes, so an inner that completes at
                // once can still remove it.
                auto slot = std::make_shared<SerialDisposable>();
                state->subscriptions->add(slot);
                slot->set(inner.subscribeWith(Subscriber<U>::make(
                    [out](const U& innerValue) { out->sendNext(innerValue); },
                    [out](const Error& error) { out->sendError(error); },
                    [state, slot, finishOne] {
                        // Removing finished inners keeps the compound from growing over a
                        // long-running source.
                        state->subscriptions->remove(slot);
                        finishOne();
                    })));
            },
            [out](const Error& error) { out->sendError(error); }, finishOne);
        // The source handle shares the returned compound, so disposing the result disposes the
        // source and every running inner.
        state->subscriptions->add(source.subscribeWith(outer));
        return state->subscriptions;
    });
}

template <class T>
Signal<T> Signal<T>::deliverOn(std::shared_ptr<DispatchQueue> queue) const {
    return create([source = *this, queue](const SubscriberPtr<T>& out) {
        return source.subscribeWith(Subscriber<T>::make(
            [out, queue](const T& value) { queue->async([out, value] { out->sendNext(value); }); },
            [out, queue](const Error& error) { queue->async([out, error] { out->sendError(error); }); },
            [out, queue] { queue->async([out] { out->sendCompleted(); }); }));
    });
}

template <class T>
Signal<T> Signal<T>::subscribeOn(std::shared_ptr<DispatchQueue> queue) const {
    return create([source = *this, queue](const SubscriberPtr<T>& out) -> DisposablePtr {
        // The block returns nullptr because subscribeWith(out) adds the source's disposable to
        // `out` itself once the task runs. The isDisposed check skips subscribing when `out` ended
        // before the task ran.
        queue->async([source, out] {
            if (!out->isDisposed()) source.subscribeWith(out);
        });
        return nullptr;
    });
}

// The values of all `signals` as they arrive. The first error ends the result (the others are
// disposed); it completes when every signal has completed (at once for an empty list).
template <class T>
Signal<T> merge(std::vector<Signal<T>> signals) {
    return Signal<T>::create([signals = std::move(signals)](const SubscriberPtr<T>& out) -> DisposablePtr {
        if (signals.empty()) {
            out->sendCompleted();
            return nullptr;
        }
        // The counter starts at the number of signals; each completion takes one off, and the last
        // one completes `out`.
        auto remaining = std::make_shared<std::atomic<std::size_t>>(signals.size());
        auto subscriptions = std::make_shared<CompoundDisposable>();
        for (const auto& signal : signals) {
            // An earlier signal may have sent an error during its subscribeWith, which ends `out`;
            // the remaining signals are then not subscribed.
            if (out->isDisposed()) break;
            subscriptions->add(signal.subscribeWith(Subscriber<T>::make(
                [out](const T& value) { out->sendNext(value); }, [out](const Error& error) { out->sendError(error); },
                [out, remaining] {
                    if (remaining->fetch_sub(1) == 1) out->sendCompleted();
                })));
        }
        return subscriptions;
    });
}

template <class T, class... More>
Signal<T> merge(const Signal<T>& first, const More&... more) {
    // Each extra argument must convert to Signal<T>.
    return merge(std::vector<Signal<T>>{first, Signal<T>(more)...});
}

namespace detail {

template <class... Ts>
struct CombineState {
    // The mutex guards `latest` and `completed`; `subscriptions` is used only while subscribing
    // and when returning it.
    std::mutex mutex;
    std::tuple<std::optional<Ts>...> latest;
    std::size_t completed = 0;
    std::shared_ptr<CompoundDisposable> subscriptions = std::make_shared<CompoundDisposable>();

    bool allHaveValues() const {
        return std::apply([](const auto&... v) { return (v.has_value() && ...); }, latest);
    }
    std::tuple<Ts...> snapshot() const {
        // This is only called under the lock after allHaveValues(), so every dereference has a
        // value.
        return std::apply([](const auto&... v) { return std::tuple<Ts...>(*v...); }, latest);
    }
};

template <std::size_t I, class Tuple, class... Ts>
void subscribeCombined(const std::shared_ptr<CombineState<Ts...>>& state, const SubscriberPtr<std::tuple<Ts...>>& out,
                       const Tuple& sources) {
    using V = std::tuple_element_t<I, std::tuple<Ts...>>;
    // This skips subscribing when an earlier source already ended `out` synchronously.
    if (out->isDisposed()) return;
    state->subscriptions->add(std::get<I>(sources).subscribeWith(Subscriber<V>::make(
        [state, out](const V& value) {
            // The tuple is built under the lock but sent after it is released, so downstream
            // callbacks never run while holding the mutex. Example with two sources: A sends 1
            // (nothing is sent), B sends "x" ((1,"x") is sent), then A sends 2 ((2,"x") is sent).
            std::optional<std::tuple<Ts...>> combined;
            {
                std::lock_guard lock(state->mutex);
                std::get<I>(state->latest) = value;
                if (state->allHaveValues()) combined = state->snapshot();
            }
            if (combined) out->sendNext(*combined);
        },
        [out](const Error& error) { out->sendError(error); },
        [state, out] {
            bool done;
            {
                std::lock_guard lock(state->mutex);
                ++state->completed;
                // Without a value from this source no combination can ever be sent.
                done = state->completed == sizeof...(Ts) || !std::get<I>(state->latest).has_value();
            }
            if (done) out->sendCompleted();
        })));
}

}  // namespace detail

// Once every source has sent a value: a tuple of the latest value of each, then a new tuple on
// every value of any source. The first error ends the result; it completes when every source has
// completed, or at once when a source completes without having sent a value.
template <class... Ts>
Signal<std::tuple<Ts...>> combineLatest(const Signal<Ts>&... sources) {
    static_assert(sizeof...(Ts) > 0);
    using Tuple = std::tuple<Ts...>;
    return Signal<Tuple>::create([sources = std::make_tuple(sources...)](const SubscriberPtr<Tuple>& out) -> DisposablePtr {
        auto state = std::make_shared<detail::CombineState<Ts...>>();
        // The template lambda expands the index sequence with a comma fold, subscribing the
        // sources in order 0 to N-1.
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (detail::subscribeCombined<I>(state, out, sources), ...);
        }(std::index_sequence_for<Ts...>{});
        return state->subscriptions;
    });
}

}  // namespace zt
