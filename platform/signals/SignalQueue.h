#pragma once
// Signals that run one after another. Each subscription to a signal made by enqueue() puts its work
// at the end of the queue; the work starts (is called and subscribed) once everything before it has
// ended, so requests that change one shared state reach the peer, and their replies come back, in
// the order they were asked for, and each reply applies to the state the one before it left.
//
// The queue itself sees each piece of work to its end: a subscriber that disposes only stops
// hearing of it, and work already queued still runs, so that a change asked for is never left
// half-known. Work that never ends holds the queue.
//
// Subscribe on the main thread. The work may end on any thread; the next one starts on the main
// thread (at once, when the queue was idle and the subscription is made there).

#include "Signal.h"
#include "foundation/DispatchQueue.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace zt {

class SignalQueue {
public:
    SignalQueue() : state_(std::make_shared<State>()) {}

    template <class T>
    Signal<T> enqueue(std::function<Signal<T>()> work) const {
        std::weak_ptr<State> weakState = state_;
        return Signal<T>::create([weakState, work = std::move(work)](const SubscriberPtr<T>& subscriber) -> DisposablePtr {
            auto state = weakState.lock();
            if (!state) {
                subscriber->sendCompleted();
                return nullptr;
            }
            state->push([work, subscriber](const std::function<void()>& done) {
                work().subscribe([subscriber](const T& value) { subscriber->sendNext(value); },
                                 [subscriber, done](const Error& error) {
                                     subscriber->sendError(error);
                                     done();
                                 },
                                 [subscriber, done] {
                                     subscriber->sendCompleted();
                                     done();
                                 });
            });
            return nullptr;
        });
    }

    // Whether nothing runs or waits.
    bool isIdle() const {
        std::lock_guard lock(state_->mutex);
        return !state_->running;
    }

private:
    using Job = std::function<void(const std::function<void()>& done)>;

    struct State : std::enable_shared_from_this<State> {
        std::mutex mutex;
        std::deque<Job> waiting;
        bool running = false;

        void push(Job job) {
            {
                std::lock_guard lock(mutex);
                waiting.push_back(std::move(job));
                if (running) return;
                running = true;
            }
            runOnMain([self = shared_from_this()] { self->next(); });
        }

        void next() {
            Job job;
            {
                std::lock_guard lock(mutex);
                if (waiting.empty()) {
                    running = false;
                    return;
                }
                job = std::move(waiting.front());
                waiting.pop_front();
            }
            auto ended = std::make_shared<std::atomic<bool>>(false);
            std::weak_ptr<State> weakSelf = weak_from_this();
            job([weakSelf, ended] {
                if (ended->exchange(true)) return;
                runOnMain([weakSelf] {
                    if (auto self = weakSelf.lock()) self->next();
                });
            });
        }
    };

    std::shared_ptr<State> state_;
};

}  // namespace zt
