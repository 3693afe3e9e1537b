#pragma once
// Values made once each and kept for good: the first thread that asks for a key makes its value
// (outside the lock), and others asking meanwhile wait for it instead of making it again. A value
// whose making failed is forgotten, so that the next to ask makes it. Safe from any thread.

#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <shared_mutex>

namespace zt::server {

template <class Key, class Value>
class MadeOnce {
public:
    // The value of `key`, made by `make()` unless it is made or being made.
    template <class Make>
    const Value& get(const Key& key, Make&& make) {
        {
            std::shared_lock lock(mutex_);
            auto found = entries_.find(key);
            if (found != entries_.end() && found->second.made) return found->second.value;
        }
        std::unique_lock lock(mutex_);
        for (;;) {
            auto [entry, mine] = entries_.try_emplace(key);
            if (!mine) {
                if (entry->second.made) return entry->second.value;
                made_.wait(lock);  // then look again: made, or its maker failed
                continue;
            }
            lock.unlock();
            try {
                Value value = make();
                lock.lock();
                entry->second.value = std::move(value);
                entry->second.made = true;
            } catch (...) {
                lock.lock();
                entries_.erase(entry);
                made_.notify_all();
                throw;
            }
            made_.notify_all();
            return entry->second.value;  // map nodes stay where they are
        }
    }

    // Keeps `value` as the value of `key` unless one is made or being made.
    void offer(const Key& key, Value value) {
        std::unique_lock lock(mutex_);
        auto [entry, mine] = entries_.try_emplace(key);
        if (!mine) return;
        entry->second.value = std::move(value);
        entry->second.made = true;
        made_.notify_all();
    }

    // How many values are made or being made.
    size_t size() const {
        std::shared_lock lock(mutex_);
        return entries_.size();
    }

    // Whether `key` is made or being made.
    bool has(const Key& key) const {
        std::shared_lock lock(mutex_);
        return entries_.count(key) != 0;
    }

private:
    struct Entry {
        bool made = false;
        Value value{};
    };
    mutable std::shared_mutex mutex_;
    std::condition_variable_any made_;
    std::map<Key, Entry> entries_;
};

}  // namespace zt::server
