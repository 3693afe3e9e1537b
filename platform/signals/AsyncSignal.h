#pragma once
// An asynchronous request as a cold signal. Each subscription calls `start` with a completion;
// the work calls exactly one of its functions, on any thread: succeed(value) sends the value and
// completes, fail(error) sends the error, finish() completes without a value. `start` may return
// a cancel action, run when the subscription is disposed before the work finished; a completion
// that comes after disposal is dropped.

#include "Signal.h"

#include <atomic>
#include <type_traits>

namespace zt {

template <class T>
class Completion {
public:
    explicit Completion(SubscriberPtr<T> subscriber, std::shared_ptr<std::atomic<bool>> finished)
        : subscriber_(std::move(subscriber)), finished_(std::move(finished)) {}

    void succeed(const T& value) const {
        if (finished_->exchange(true)) return;
        subscriber_->sendNext(value);
        subscriber_->sendCompleted();
    }
    void fail(const Error& error) const {
        if (finished_->exchange(true)) return;
        subscriber_->sendError(error);
    }
    void finish() const {
        if (finished_->exchange(true)) return;
        subscriber_->sendCompleted();
    }

private:
    SubscriberPtr<T> subscriber_;
    std::shared_ptr<std::atomic<bool>> finished_;
};

// `start` is `void(Completion<T>)` or `std::function<void()>(Completion<T>)` (returning the cancel
// action).
template <class T, class Start>
Signal<T> asyncSignal(Start start) {
    return Signal<T>::create([start](const SubscriberPtr<T>& subscriber) mutable -> DisposablePtr {
        auto finished = std::make_shared<std::atomic<bool>>(false);
        Completion<T> completion(subscriber, finished);
        if constexpr (std::is_void_v<std::invoke_result_t<Start&, Completion<T>>>) {
            start(completion);
            return nullptr;
        } else {
            std::function<void()> cancel = start(completion);
            if (!cancel) return nullptr;
            return Disposable::make([finished, cancel = std::move(cancel)] {
                if (!finished->exchange(true)) cancel();
            });
        }
    });
}

}  // namespace zt
