#pragma once
// Views a list hands out again: the factories registered per key and the views put back for reuse.
// Tables and collections keep one pool per kind of view they reuse.
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zt {

template <class ViewType, class Key = std::string>
class ReusePool {
public:
    using Factory = std::function<std::shared_ptr<ViewType>(const std::string& identifier)>;

    void registerFactory(const Key& key, Factory factory) { factories_[key] = std::move(factory); }

    // The registered factory of `key`, or an empty one.
    const Factory& factory(const Key& key) const {
        static const Factory none;
        auto f = factories_.find(key);
        return f == factories_.end() ? none : f->second;
    }

    // A view put back under `key` (told it is reused), else a new one from the factory, else null.
    std::shared_ptr<ViewType> dequeue(const Key& key, const std::string& identifier) {
        if (auto p = pools_.find(key); p != pools_.end() && !p->second.empty()) {
            auto view = std::move(p->second.back());
            p->second.pop_back();
            view->reuse();
            return view;
        }
        const Factory& make = factory(key);
        return make ? make(identifier) : nullptr;
    }

    void put(const Key& key, std::shared_ptr<ViewType> view) { pools_[key].push_back(std::move(view)); }

    std::size_t size() const {
        std::size_t n = 0;
        for (auto& [key, pool] : pools_) n += pool.size();
        return n;
    }

private:
    std::map<Key, Factory> factories_;
    std::map<Key, std::vector<std::shared_ptr<ViewType>>> pools_;
};

}  // namespace zt
