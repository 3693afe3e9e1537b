#pragma once
// Subjects: hot signals that code sends into by hand, shared by all their subscribers.
//
// Subject<T> passes each event to the subscribers present when it is sent. BehaviorSubject<T>
// also remembers its last value (or an initial one) and sends it to each new subscriber first.
// After an error or completion the subject stays ended: later subscribers get the remembered value
// (BehaviorSubject only) and then the same terminal event at once; later sends are ignored.
// Events are delivered under the subject's own (re-entrant) lock, so subscribers see them in the
// order they were sent, even when several threads send.
// Copies of a subject share it. The subject holds its subscribers; its signals hold the subject. Dropping the subject and its
// signals releases the subscribers without a terminal event.

#include "Signal.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

namespace zt {

namespace detail {

template <class T>
class SubjectCore : public std::enable_shared_from_this<SubjectCore<T>> {
public:
    explicit SubjectCore(std::size_t replayCapacity) : capacity_(replayCapacity) {}

    void sendNext(const T& value) {
        std::lock_guard lock(mutex_);
        if (ended_) return;
        if (capacity_ > 0) {
            if (replay_.size() == capacity_) replay_.erase(replay_.begin());
            replay_.push_back(value);
        }
        auto subscribers = subscribers_;  // a subscriber may (un)subscribe from its callback
        for (auto& subscriber : subscribers) subscriber->sendNext(value);
    }

    void sendError(const Error& error) { end(Terminal{error}); }
    void sendCompleted() { end(Terminal{Completed{}}); }

    DisposablePtr subscribe(const SubscriberPtr<T>& subscriber) {
        std::lock_guard lock(mutex_);
        for (const auto& value : replay_) subscriber->sendNext(value);
        if (ended_) {
            deliverTerminal(subscriber, *ended_);
            return nullptr;
        }
        subscribers_.push_back(subscriber);
        return Disposable::make([weak = this->weak_from_this(), raw = subscriber.get()] {
            if (auto self = weak.lock()) self->remove(raw);
        });
    }

    std::optional<T> last() const {
        std::lock_guard lock(mutex_);
        if (replay_.empty()) return std::nullopt;
        return replay_.back();
    }

private:
    struct Completed {};
    using Terminal = std::variant<Error, Completed>;

    void end(Terminal terminal) {
        std::lock_guard lock(mutex_);
        if (ended_) return;
        ended_ = terminal;
        auto subscribers = std::move(subscribers_);
        subscribers_.clear();
        for (auto& subscriber : subscribers) deliverTerminal(subscriber, terminal);
    }

    static void deliverTerminal(const SubscriberPtr<T>& subscriber, const Terminal& terminal) {
        if (auto* error = std::get_if<Error>(&terminal)) {
            subscriber->sendError(*error);
        } else {
            subscriber->sendCompleted();
        }
    }

    void remove(const Subscriber<T>* subscriber) {
        SubscriberPtr<T> removed;  // released outside the lock: its callbacks may own anything
        {
            std::lock_guard lock(mutex_);
            auto it = std::find_if(subscribers_.begin(), subscribers_.end(),
                                   [subscriber](const auto& s) { return s.get() == subscriber; });
            if (it == subscribers_.end()) return;
            removed = std::move(*it);
            subscribers_.erase(it);
        }
    }

    mutable std::recursive_mutex mutex_;
    std::size_t capacity_;
    std::vector<T> replay_;
    std::vector<SubscriberPtr<T>> subscribers_;
    std::optional<Terminal> ended_;
};

}  // namespace detail

template <class T>
class Subject {
public:
    Subject() : Subject(0) {}

    void sendNext(const T& value) const { core_->sendNext(value); }
    void sendError(const Error& error) const { core_->sendError(error); }
    void sendCompleted() const { core_->sendCompleted(); }

    Signal<T> signal() const {
        return Signal<T>::create([core = core_](const SubscriberPtr<T>& subscriber) { return core->subscribe(subscriber); });
    }

protected:
    explicit Subject(std::size_t replayCapacity) : core_(std::make_shared<detail::SubjectCore<T>>(replayCapacity)) {}

    std::shared_ptr<detail::SubjectCore<T>> core_;
};

// A subject that replays its last value to each new subscriber.
template <class T>
class BehaviorSubject : public Subject<T> {
public:
    BehaviorSubject() : Subject<T>(1) {}
    explicit BehaviorSubject(const T& initial) : Subject<T>(1) { this->sendNext(initial); }

    // The last value sent, if any.
    std::optional<T> value() const { return this->core_->last(); }
};

// A subject that replays every value it was sent (the record of one command execution).
template <class T>
class ReplaySubject : public Subject<T> {
public:
    ReplaySubject() : Subject<T>(static_cast<std::size_t>(-1)) {}
};

}  // namespace zt
