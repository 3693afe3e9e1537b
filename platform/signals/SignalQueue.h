#pragma once
// Signals that run one after another. Each subscription to a signal made by enqueue() puts its work
// at the end of the queue; the work starts (is called and subscribed) once everything before it has
// ended, so requests that change one shared state reach the peer, and their replies come back, in
// the order they were asked for, and each reply applies to the state the one before it left.
//
// The queue itself sees each piece of work to its end: a subscriber that disposes only stops
// hearing of it, and work already queued still runs, so that a change asked for is never left
// half-known. Work that never ends holds the queue, until dropAll() lets go of it: work whose
// purpose has gone (another account's) does not keep what comes after it waiting.
//
// Subscribe on the main thread. The work may end on any thread; the next one starts on the main
// thread (at once, when the queue was idle and the subscription is made there).

#include "Signal.h"
#include "foundation/DispatchQueue.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace zt {

class SignalQueue {
public:
    SignalQueue() : state_(std::make_shared<State>()) {}

    // `dropped` ends a subscription whose work dropAll() let go of before it started (none: it
    // completes without a value).
    template <class T>
    Signal<T> enqueue(std::function<Signal<T>()> work, std::optional<Error> dropped = std::nullopt) const {
        std::weak_ptr<State> weakState = state_;
        return Signal<T>::create([weakState, work = std::move(work), dropped](const SubscriberPtr<T>& subscriber) -> DisposablePtr {
            auto state = weakState.lock();
            if (!state) {
                subscriber->sendCompleted();
                return nullptr;
            }
            Job job;
            job.run = [work, subscriber](const std::function<void()>& done) {
                work().subscribe([subscriber](const T& value) { subscriber->sendNext(value); },
                                 [subscriber, done](const Error& error) {
                                     subscriber->sendError(error);
                                     done();
                                 },
                                 [subscriber, done] {
                                     subscriber->sendCompleted();
                                     done();
                                 });
            };
            job.drop = [subscriber, dropped] {
                if (dropped) subscriber->sendError(*dropped);
                else subscriber->sendCompleted();
            };
            state->push(std::move(job));
            return nullptr;
        });
    }

    // Lets go of everything asked for so far, on the main thread: work still waiting never starts
    // (its subscribers get their `dropped` end), and the work running runs on to its end but no
    // longer holds the queue, so what is asked for next starts at once.
    void dropAll() const { state_->dropAll(); }

    // Whether nothing runs or waits.
    bool isIdle() const {
        std::lock_guard lock(state_->mutex);
        return !state_->running;
    }

private:
    struct Job {
        std::function<void(const std::function<void()>& done)> run;
        std::function<void()> drop;
    };

    struct State : std::enable_shared_from_this<State> {
        std::mutex mutex;
        std::deque<Job> waiting;
        bool running = false;
        // Counts dropAll() calls: the end of work started before one no longer starts the next.
        std::uint64_t round = 0;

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
            std::uint64_t started = 0;
            {
                std::lock_guard lock(mutex);
                if (waiting.empty()) {
                    running = false;
                    return;
                }
                job = std::move(waiting.front());
                waiting.pop_front();
                started = round;
            }
            auto ended = std::make_shared<std::atomic<bool>>(false);
            std::weak_ptr<State> weakSelf = weak_from_this();
            job.run([weakSelf, ended, started] {
                if (ended->exchange(true)) return;
                runOnMain([weakSelf, started] {
                    auto self = weakSelf.lock();
                    if (!self) return;
                    {
                        std::lock_guard lock(self->mutex);
                        if (started != self->round) return;  // let go of by dropAll()
                    }
                    self->next();
                });
            });
        }

        void dropAll() {
            std::deque<Job> dropped;
            {
                std::lock_guard lock(mutex);
                ++round;
                dropped.swap(waiting);
                running = false;
            }
            for (auto& job : dropped) job.drop();
        }
    };

    std::shared_ptr<State> state_;
};

}  // namespace zt
