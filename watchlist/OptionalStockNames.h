#pragma once
// The names and user texts of the watchlist store, and the category map it keeps.

#include "services/GoodsModel.h"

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
// with its list of records.
class OptionalStockTypeMap {
public:
    bool empty() const { return entries_.empty(); }
    std::size_t size() const { return entries_.size(); }
    void clear() { entries_.clear(); }
    bool contains(const std::string& name) const { return find(name) != nullptr; }
    // The list under `name`, or null when none is held.
    const GoodsModelList* find(const std::string& name) const;
    GoodsModelList* find(const std::string& name);
    // Stores `list` under `name`, keeping the place of a name already held.
    void set(const std::string& name, GoodsModelList list);
    void erase(const std::string& name);
    // Moves the list of `from` to `to`, at the place of `from`.
    void rename(const std::string& from, const std::string& to);
    const std::vector<std::pair<std::string, GoodsModelList>>& entries() const { return entries_; }
    std::vector<std::pair<std::string, GoodsModelList>>& entries() { return entries_; }

private:
    std::vector<std::pair<std::string, GoodsModelList>> entries_;
};

}  // namespace zt
