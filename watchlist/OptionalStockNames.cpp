#include "OptionalStockNames.h"

#include <algorithm>

namespace zt {

const GoodsModelList* OptionalStockTypeMap::find(const std::string& name) const {
    for (const auto& entry : entries_)
        if (entry.first == name) return &entry.second;
    return nullptr;
}

GoodsModelList* OptionalStockTypeMap::find(const std::string& name) {
    for (auto& entry : entries_)
        if (entry.first == name) return &entry.second;
    return nullptr;
}

void OptionalStockTypeMap::set(const std::string& name, GoodsModelList list) {
    if (auto* held = find(name)) {
        *held = std::move(list);
        return;
    }
    entries_.emplace_back(name, std::move(list));
}

void OptionalStockTypeMap::erase(const std::string& name) {
    std::erase_if(entries_, [&](const auto& entry) { return entry.first == name; });
}

void OptionalStockTypeMap::rename(const std::string& from, const std::string& to) {
    erase(to);
    for (auto& entry : entries_)
        if (entry.first == from) {
            entry.first = to;
            return;
        }
    entries_.emplace_back(to, GoodsModelList{});
}

}  // namespace zt
