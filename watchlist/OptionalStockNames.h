#pragma once
// The names and user texts of the watchlist store, and the category map it keeps.

#include "services/GoodsModel.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zt {

// The category of every watched security; the server calls it ".".
inline constexpr const char* kAllOptionalStocksTypeName = "所有自选";
// The holdings category: its records carry the volume held and the cost price.
inline constexpr const char* kChiCangTypeName = "持仓";
// The server's name of kAllOptionalStocksTypeName.
inline constexpr const char* kServerAllTypeName = ".";

// Answer of every category, holdings or order change asked by a guest.
inline constexpr const char* kLoginHintText = "登录后即可使用自选股分类功能";

// Posted on the main thread once a member's lists have loaded and are not empty.
inline constexpr const char* kOptionalViewReFreshNotification = "OptionalViewReFresh";

// Error codes of the store's answers.
inline constexpr long kOptionalStockErrorCode = -1000;
inline constexpr long kOptionalStockTypeErrorCode = -4000;

using GoodsModelList = std::vector<GoodsModelPtr>;

// Categories in a stable order (the order the server listed them, then creation order), each
// with its list of records. The changes are the server's own operations under its rules, so that
// a change the server accepted gives here what the server's next load gives: a change that names
// a category the map does not hold, or that would make a repeat, is refused (false, nothing
// changed) or leaves the repeat out.
class OptionalStockTypeMap {
public:
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    void clear() { entries_.clear(); }
    bool contains(const std::string& name) const { return find(name) != nullptr; }
    // The list under `name`, or null when none is held.
    const GoodsModelList* find(const std::string& name) const;
    // Stores `list` under `name`, keeping the place of a name already held (for reading a load).
    void set(const std::string& name, GoodsModelList list);
    const std::vector<std::pair<std::string, GoodsModelList>>& entries() const { return entries_; }

    // A new empty user category at the end; refused for a name held, empty or fixed.
    bool addCategory(const std::string& name);
    // Refused for a fixed category or one not held.
    bool removeCategory(const std::string& name);
    // The list of `from` under `to`, in the place of `from`; refused unless `from` is a user
    // category held and `to` could be added.
    bool renameCategory(const std::string& from, const std::string& to);
    // Appends copies of the stocks not yet in the category (the first of repeats among them) and
    // to 所有自选 those not yet there; only 持仓 keeps their volume and cost. Refused when the
    // category, or 所有自选, is not held.
    bool add(const std::string& category, const GoodsModelList& stocks);
    // Removes the ids from the category, or from every category when it is 所有自选.
    bool remove(const std::string& category, const std::vector<std::uint32_t>& goodsIds);
    // Moves the ids held, in the given order, to the front of the category.
    bool moveToFront(const std::string& category, const std::vector<std::uint32_t>& goodsIds);
    // Sets the volume and cost of the holdings held; others are not added. Refused without 持仓.
    bool alterHoldings(const GoodsModelList& holdings);

    // Whether `name` is one of the two fixed categories (or the server's name of 所有自选).
    static bool isFixedName(const std::string& name);

private:
    GoodsModelList* listOf(const std::string& name);
    bool isFreeUserName(const std::string& name) const;

    std::vector<std::pair<std::string, GoodsModelList>> entries_;
};

}  // namespace zt
