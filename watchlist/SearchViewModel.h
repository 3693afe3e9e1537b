#pragma once
// What stock search shows for a text: with fewer than two characters the securities viewed last
// (or, with no history, the first rows of the securities table); otherwise the rows whose code
// (digits only) or pinyin initials contain the text, at most 20, in the table's order.

#include "services/BaseViewModel.h"
#include "services/GoodsModel.h"
#include "signals/Signal.h"

#include <optional>
#include <string>
#include <vector>

namespace zt {

using GoodsModelList = std::vector<GoodsModelPtr>;

class SearchViewModel : public BaseViewModel {
public:
    // Computes the list at once on the subscribing thread; sends it and completes, never fails.
    Signal<std::optional<GoodsModelList>> searchStockForSearchText(const std::optional<std::string>& text);
    std::optional<GoodsModelList> getDefaultStocks();
    // Forgets the viewed list, so the next default list reads the history again.
    void clear() { viewedGoodsBeans_.reset(); }

private:
    std::optional<std::optional<GoodsModelList>> viewedGoodsBeans_;
    std::optional<std::optional<GoodsModelList>> defaultsGoodsBeansInDB_;
};

}  // namespace zt
