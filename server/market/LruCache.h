#pragma once
// Values kept for reuse, at most a fixed number: when full, the least recently used eighth makes
// room, so that what every client reads stays while a long chart passes through. Readers share
// the lock; a use is recorded in the entry's atomic stamp. Safe from any thread.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

namespace zt::server {

template <class Key, class Value>
class LruCache {
public:
    explicit LruCache(size_t capacity) : capacity_(std::max<size_t>(1, capacity)) {}

    std::optional<Value> find(const Key& key) const {
        std::shared_lock lock(mutex_);
        auto found = entries_.find(key);
        if (found == entries_.end()) return std::nullopt;
        found->second.used.store(tick(), std::memory_order_relaxed);
        return found->second.value;
    }

    // Keeps `value` unless one was kept under `key` meanwhile; returns the one kept.
    Value insert(const Key& key, Value value) {
        std::unique_lock lock(mutex_);
        if (auto found = entries_.find(key); found != entries_.end()) return found->second.value;
        if (entries_.size() >= capacity_) evictLeastRecentlyUsed();
        auto& entry = entries_[key];
        entry.value = std::move(value);
        entry.used.store(tick(), std::memory_order_relaxed);
        return entry.value;
    }

    size_t size() const {
        std::shared_lock lock(mutex_);
        return entries_.size();
    }

private:
    struct Entry {
        Value value{};
        mutable std::atomic<uint64_t> used{0};
    };

    uint64_t tick() const { return clock_.fetch_add(1, std::memory_order_relaxed) + 1; }

    void evictLeastRecentlyUsed() {
        std::vector<uint64_t> stamps;
        stamps.reserve(entries_.size());
        for (const auto& [key, entry] : entries_) stamps.push_back(entry.used.load(std::memory_order_relaxed));
        const size_t evicted = std::max<size_t>(1, entries_.size() / 8);
        std::nth_element(stamps.begin(), stamps.begin() + static_cast<std::ptrdiff_t>(evicted - 1), stamps.end());
        const uint64_t newestEvicted = stamps[evicted - 1];
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (it->second.used.load(std::memory_order_relaxed) <= newestEvicted) it = entries_.erase(it);
            else ++it;
        }
    }

    size_t capacity_;
    mutable std::atomic<uint64_t> clock_{0};
    mutable std::shared_mutex mutex_;
    std::map<Key, Entry> entries_;
};

}  // namespace zt::server
