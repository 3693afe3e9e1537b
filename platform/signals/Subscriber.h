#pragma once
// The receiving end of one subscription: next values, then at most one error or completion.
//
// Contract, kept by this class whatever the producer does:
// - events are delivered one at a time (sends from several threads are serialised);
// - nothing is delivered after an error, a completion or dispose();
// - dispose() called on another thread waits for a delivery that is running there to finish, so
//   once dispose() returns no callback runs any more (a callback may dispose its own subscription).
//   Do not block inside a callback on a thread that is disposing this same subscription.
// - when the subscription ends (error, completion or disposal) the callbacks are released and the
//   resources added with addDisposable() are disposed.
// The producer keeps its subscriber alive for as long as it may send; the disposable handed back to
// whoever subscribed refers to it weakly, so a finished subscription frees itself.

#include "Disposable.h"
#include "foundation/Error.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace zt {

// The value of signals that only say that something happened.
struct Unit {
    friend bool operator==(Unit, Unit) = default;
};

template <class T>
class Subscriber final : public Disposable, public std::enable_shared_from_this<Subscriber<T>> {
public:
    using NextFn = std::function<void(const T&)>;
    using ErrorFn = std::function<void(const Error&)>;
    using CompletedFn = std::function<void()>;

    // Any callback may be empty: that event is then ignored (but still ends the subscription).
    static std::shared_ptr<Subscriber> make(NextFn next, ErrorFn error = {}, CompletedFn completed = {}) {
        return std::shared_ptr<Subscriber>(new Subscriber(std::move(next), std::move(error), std::move(completed)));
    }

    void sendNext(const T& value) {
        std::lock_guard lock(deliveryMutex_);
        if (disposed_.load()) return;
        auto callbacks = callbacks_;  // keeps the callback alive should it dispose this subscriber
        if (callbacks && callbacks->next) callbacks->next(value);
    }

    void sendError(const Error& error) {
        finish([&error](Callbacks& callbacks) {
            if (callbacks.error) callbacks.error(error);
        });
    }

    void sendCompleted() {
        finish([](Callbacks& callbacks) {
            if (callbacks.completed) callbacks.completed();
        });
    }

    void dispose() override {
        std::shared_ptr<Callbacks> released;
        {
            // Waits for a delivery running on another thread; re-entrant on the delivering thread.
            std::lock_guard lock(deliveryMutex_);
            disposed_.store(true);
            released.swap(callbacks_);
        }
        resources_->dispose();
    }

    bool isDisposed() const override { return disposed_.load(); }

    // A resource released when the subscription ends; disposed at once if it has ended already.
    void addDisposable(DisposablePtr resource) { resources_->add(std::move(resource)); }

    // A disposable that ends this subscription without keeping the subscriber alive.
    DisposablePtr weakHandle() {
        return Disposable::make([weak = this->weak_from_this()] {
            if (auto self = weak.lock()) self->dispose();
        });
    }

private:
    struct Callbacks {
        NextFn next;
        ErrorFn error;
        CompletedFn completed;
    };

    Subscriber(NextFn next, ErrorFn error, CompletedFn completed)
        : callbacks_(std::make_shared<Callbacks>(Callbacks{std::move(next), std::move(error), std::move(completed)})) {}

    template <class Deliver>
    void finish(Deliver deliver) {
        std::shared_ptr<Callbacks> callbacks;
        {
            std::lock_guard lock(deliveryMutex_);
            if (disposed_.exchange(true)) return;
            callbacks.swap(callbacks_);
            if (callbacks) deliver(*callbacks);
        }
        resources_->dispose();
    }

    std::recursive_mutex deliveryMutex_;
    std::atomic<bool> disposed_{false};
    std::shared_ptr<Callbacks> callbacks_;
    std::shared_ptr<CompoundDisposable> resources_ = std::make_shared<CompoundDisposable>();
};

template <class T>
using SubscriberPtr = std::shared_ptr<Subscriber<T>>;

}  // namespace zt
