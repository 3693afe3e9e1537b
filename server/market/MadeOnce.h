#pragma once
// Values made once each and kept for good: the first thread that asks for a key makes its value
// (outside the lock), and others asking meanwhile wait for it instead of making it again. A value
// whose making failed is forgotten, so that the next to ask makes it. Several values made together
// are claimed first, so that others wait for them just the same. Safe from any thread.

#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <vector>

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

    // Takes on the making of those of `keys` that are neither made nor being made, and returns them
    // in their order. Each must then be given its value by `fulfil`, or let go by `forgo`.
    std::vector<Key> claim(const std::vector<Key>& keys) {
        std::vector<Key> claimed;
        std::unique_lock lock(mutex_);
        for (const Key& key : keys)
            if (entries_.try_emplace(key).second) claimed.push_back(key);
        return claimed;
    }

    void fulfil(const Key& key, Value value) {
        std::unique_lock lock(mutex_);
        Entry& entry = entries_.at(key);
        entry.value = std::move(value);
        entry.made = true;
        made_.notify_all();
    }

    // A claimed key whose making failed: the next to ask makes it.
    void forgo(const Key& key) {
        std::unique_lock lock(mutex_);
        entries_.erase(key);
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
