#pragma once
// Observable properties: a value with observers that are told of every set.
//
// Every set() notifies, also when the new value equals the old one (observers that only care about
// changes compare for themselves). Observers run synchronously on the thread that sets, outside the
// property's lock, so they may read or set the property. When two threads set at once, each
// observer still ends on the value that was stored last: a notification older than one the
// observer has already seen is skipped.
// removeObserver() returns once the observer is not running on any other thread and will not be
// called again (called from inside the observer itself it returns at once).
// The state lives in a shared core so that others (signals) can refer to it weakly; when the
// property goes away its observers are released.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace zt {

template <class T>
class ObservableCore {
public:
    using ObserverId = std::uint64_t;
    using Callback = std::function<void(const T&)>;

    explicit ObservableCore(T initial) : value_(std::move(initial)) {}

    T value() const {
        std::lock_guard lock(mutex_);
        return value_;
    }

    void set(T newValue) {
        std::vector<std::shared_ptr<Entry>> entries;
        std::uint64_t sequence;
        T notified = newValue;
        {
            std::lock_guard lock(mutex_);
            value_ = std::move(newValue);
            sequence = ++sequence_;
            entries = entries_;
        }
        for (auto& entry : entries) entry->deliver(notified, sequence);
    }

    // With `withCurrent`, the observer is first called with the value at this moment (on this
    // thread, before any later set reaches it).
    ObserverId observe(Callback callback, bool withCurrent) {
        auto entry = std::make_shared<Entry>(std::move(callback));
        std::unique_lock entryLock(entry->mutex);  // later sets wait until the current value is in
        std::optional<T> current;
        std::uint64_t sequence;
        ObserverId id;
        {
            std::lock_guard lock(mutex_);
            id = entry->id = nextId_++;
            entries_.push_back(entry);
            current = value_;
            sequence = sequence_;
        }
        entry->delivered = sequence;
        if (withCurrent && entry->callback) {
            auto callback = entry->callback;
            callback(*current);
        }
        return id;
    }

    void removeObserver(ObserverId id) {
        std::shared_ptr<Entry> entry;
        {
            std::lock_guard lock(mutex_);
            for (auto it = entries_.begin(); it != entries_.end(); ++it) {
                if ((*it)->id == id) {
                    entry = std::move(*it);
                    entries_.erase(it);
                    break;
                }
            }
        }
        if (!entry) return;
        Callback released;
        {
            std::lock_guard lock(entry->mutex);  // waits for a call running on another thread
            released.swap(entry->callback);
        }
    }

    ~ObservableCore() {
        // Observers are released outside the lock: their destruction may run arbitrary code.
        std::vector<std::shared_ptr<Entry>> entries;
        {
            std::lock_guard lock(mutex_);
            entries.swap(entries_);
        }
        for (auto& entry : entries) {
            Callback released;
            std::lock_guard lock(entry->mutex);
            released.swap(entry->callback);
        }
    }

private:
    struct Entry {
        explicit Entry(Callback c) : callback(std::move(c)) {}
        void deliver(const T& value, std::uint64_t sequence) {
            std::lock_guard lock(mutex);
            if (!callback || sequence <= delivered) return;
            delivered = sequence;
            auto keep = callback;  // the observer may remove itself while it runs
            keep(value);
        }
        std::recursive_mutex mutex;
        Callback callback;
        ObserverId id = 0;
        std::uint64_t delivered = 0;
    };

    mutable std::mutex mutex_;
    T value_;
    std::uint64_t sequence_ = 0;
    ObserverId nextId_ = 1;
    std::vector<std::shared_ptr<Entry>> entries_;
};

template <class T>
class Observable {
public:
    using ObserverId = typename ObservableCore<T>::ObserverId;
    using Callback = typename ObservableCore<T>::Callback;

    Observable() : Observable(T{}) {}
    explicit Observable(T initial) : core_(std::make_shared<ObservableCore<T>>(std::move(initial))) {}
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    T value() const { return core_->value(); }
    void set(T value) { core_->set(std::move(value)); }

    // Calls `callback` with the value of every later set; with `withCurrent`, first with the value
    // now. Returns the id for removeObserver().
    ObserverId observe(Callback callback, bool withCurrent = false) { return core_->observe(std::move(callback), withCurrent); }
    void removeObserver(ObserverId id) { core_->removeObserver(id); }

    // For observers that must not keep the property alive.
    std::weak_ptr<ObservableCore<T>> core() const { return core_; }

private:
    std::shared_ptr<ObservableCore<T>> core_;
};

}  // namespace zt
