#pragma once
// Records by key, at most a fixed number of them: each use moves a record to the back, and past the
// bound the one used least recently is forgotten, so that however many keys strangers bring, the
// table stays the size it was given. Not safe from several threads: its owner locks.

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

namespace zt::server {

template <class Record>
class KeptByUse {
public:
    explicit KeptByUse(size_t most) : most_(most < 1 ? 1 : most) {}

    // The record of `key`, used now; none when it has none.
    Record* find(const std::string& key) {
        auto found = records_.find(key);
        if (found == records_.end()) return nullptr;
        order_.splice(order_.end(), order_, found->second.place);
        return &found->second.record;
    }
    // The record of `key`, made empty when it has none (forgetting the least recently used past the
    // bound), used now.
    Record& use(const std::string& key) {
        return use(key, [](const Record&) { return false; });
    }
    // The same, where past the bound a record that `keep` holds to is passed over as if used now, and
    // the least recently used of the others is forgotten; when the few looked at are all kept, the
    // table grows by one.
    template <class Keep>
    Record& use(const std::string& key, Keep&& keep) {
        if (Record* found = find(key)) return *found;
        for (size_t looked = 0; records_.size() >= most_ && looked < kLookedAtMost; ++looked) {
            if (keep(records_.find(order_.front())->second.record)) order_.splice(order_.end(), order_, order_.begin());
            else forgetFirst();
        }
        auto [made, added] = records_.try_emplace(key);
        made->second.place = order_.insert(order_.end(), key);
        return made->second.record;
    }
    // The record of `key` without counting it as used; none when it has none.
    Record* peek(const std::string& key) {
        auto found = records_.find(key);
        return found == records_.end() ? nullptr : &found->second.record;
    }
    void forget(const std::string& key) {
        auto found = records_.find(key);
        if (found == records_.end()) return;
        order_.erase(found->second.place);
        records_.erase(found);
    }
    // Forgets records from the least recently used on while `stale(record)` holds.
    template <class Stale>
    void forgetWhile(Stale&& stale) {
        while (!order_.empty() && stale(records_.find(order_.front())->second.record)) forgetFirst();
    }
    size_t size() const { return records_.size(); }

private:
    static constexpr size_t kLookedAtMost = 64;
    struct Entry {
        Record record{};
        std::list<std::string>::iterator place;
    };
    void forgetFirst() {
        records_.erase(order_.front());
        order_.pop_front();
    }

    const size_t most_;
    std::unordered_map<std::string, Entry> records_;
    std::list<std::string> order_;  // the least recently used first
};

}  // namespace zt::server
