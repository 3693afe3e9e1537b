/*
 * Implements the category map as a vector of name/list pairs searched one by one, so categories
 * keep the order they were added in. Each bool-returning change checks its category and input
 * first and returns false before touching anything, so a refused change leaves the map as it was.
 * Added stocks are stored as fresh copies made by ownRecord. The holdings fields of those copies
 * are cleared unless the target is 持仓, so records passed in by a caller never become the map's
 * own.
 */
#include "OptionalStockNames.h"

#include <algorithm>

namespace zt {

namespace {

bool holds(const GoodsModelList& list, std::uint32_t goodsId) {
    return std::any_of(list.begin(), list.end(), [&](const GoodsModelPtr& r) { return r->goodsId() == goodsId; });
}

bool named(const std::vector<std::uint32_t>& goodsIds, std::uint32_t goodsId) {
    return std::find(goodsIds.begin(), goodsIds.end(), goodsId) != goodsIds.end();
}

// The store's own record of a security: callers keep theirs and may change them later.
GoodsModelPtr ownRecord(const GoodsModel& stock, bool holding) {
    // Copies the caller's record. With holding false, the volume and cost are zeroed, so a stock
    // added to a user category or to 所有自选 carries no holding.
    auto record = std::make_shared<GoodsModel>(stock);
    if (!holding) {
        record->setVol(0);
        record->setChiCangCostPrice(0);
    }
    return record;
}

}  // namespace

const GoodsModelList* OptionalStockTypeMap::find(const std::string& name) const {
    for (const auto& entry : entries_)
        if (entry.first == name) return &entry.second;
    return nullptr;
}

GoodsModelList* OptionalStockTypeMap::listOf(const std::string& name) {
    for (auto& entry : entries_)
        if (entry.first == name) return &entry.second;
    return nullptr;
}

// A held name keeps its position and only gets the new list; an unseen name is appended last. For
// example, entries [A, B] and set(A, l) still give [A, B].
void OptionalStockTypeMap::set(const std::string& name, GoodsModelList list) {
    if (auto* held = listOf(name)) {
        *held = std::move(list);
        return;
    }
    entries_.emplace_back(name, std::move(list));
}

bool OptionalStockTypeMap::isFixedName(const std::string& name) {
    return name == kAllOptionalStocksTypeName || name == kChiCangTypeName || name == kServerAllTypeName;
}

// Empty, fixed and held names are not free; both addCategory and the target of renameCategory rely
// on this test.
bool OptionalStockTypeMap::isFreeUserName(const std::string& name) const {
    return !name.empty() && !isFixedName(name) && !contains(name);
}

bool OptionalStockTypeMap::addCategory(const std::string& name) {
    if (!isFreeUserName(name)) return false;
    entries_.emplace_back(name, GoodsModelList{});
    return true;
}

bool OptionalStockTypeMap::removeCategory(const std::string& name) {
    // Fixed names are refused even when held, so 所有自选 and 持仓 can never be removed here.
    if (isFixedName(name) || !contains(name)) return false;
    std::erase_if(entries_, [&](const auto& entry) { return entry.first == name; });
    return true;
}

bool OptionalStockTypeMap::renameCategory(const std::string& from, const std::string& to) {
    // Only the entry's name changes, so its list and position stay. Renaming a category to its own
    // name fails, because `to` is then held.
    if (isFixedName(from) || !contains(from) || !isFreeUserName(to)) return false;
    for (auto& entry : entries_)
        if (entry.first == from) entry.first = to;
    return true;
}

bool OptionalStockTypeMap::add(const std::string& category, const GoodsModelList& stocks) {
    auto* list = listOf(category);
    auto* all = listOf(kAllOptionalStocksTypeName);
    if (!list || !all || stocks.empty()) return false;
    const bool holding = category == kChiCangTypeName;
    // Each list is checked on its own, so a stock already in 所有自选 is still appended to the
    // category. A repeat within `stocks` is skipped because its first copy is pushed before the
    // second is checked. When the category is 所有自选, list and all are the same vector, and the
    // second check finds the first push.
    for (const auto& stock : stocks) {
        if (!holds(*list, stock->goodsId())) list->push_back(ownRecord(*stock, holding));
        if (!holds(*all, stock->goodsId())) all->push_back(ownRecord(*stock, false));
    }
    return true;
}

bool OptionalStockTypeMap::remove(const std::string& category, const std::vector<std::uint32_t>& goodsIds) {
    auto* list = listOf(category);
    if (!list || goodsIds.empty()) return false;
    auto drop = [&](GoodsModelList& from) { std::erase_if(from, [&](const GoodsModelPtr& r) { return named(goodsIds, r->goodsId()); }); };
    // From 所有自选 the ids leave every category, 持仓 included. For example, id 7 goes from 所有自选, 持仓
    // and any user list.
    if (category == kAllOptionalStocksTypeName)
        for (auto& entry : entries_) drop(entry.second);
    else
        drop(*list);
    return true;
}

bool OptionalStockTypeMap::moveToFront(const std::string& category, const std::vector<std::uint32_t>& goodsIds) {
    auto* list = listOf(category);
    if (!list || goodsIds.empty()) return false;
    GoodsModelList front;
    // Ids are pulled out in the given order, and absent or repeated ids are skipped. For example,
    // list [1,2,3,4] with ids [3,9,1] gives front [3,1], and the list becomes [3,1,2,4].
    for (auto goodsId : goodsIds) {
        auto found = std::find_if(list->begin(), list->end(), [&](const GoodsModelPtr& r) { return r->goodsId() == goodsId; });
        if (found == list->end()) continue;
        front.push_back(*found);
        list->erase(found);
    }
    list->insert(list->begin(), front.begin(), front.end());
    return true;
}

bool OptionalStockTypeMap::alterHoldings(const GoodsModelList& holdings) {
    auto* list = listOf(kChiCangTypeName);
    if (!list || holdings.empty()) return false;
    // Alters the map's records in place through their pointers. A holding whose id is not in 持仓 is
    // ignored, and the call still returns true.
    for (const auto& holding : holdings)
        for (const auto& held : *list)
            if (held->goodsId() == holding->goodsId()) {
                held->setVol(holding->vol());
                held->setChiCangCostPrice(holding->chiCangCostPrice());
            }
    return true;
}

}  // namespace zt
