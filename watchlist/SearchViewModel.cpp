/*
 * Produces the search screen's lists from the shared goods table. Texts shorter than two
 * characters give the default list, numeric texts are filtered by code and other texts by spell.
 * The default list prefers the viewed-goods ids kept in user defaults, and it caches the viewed
 * list until clear() and the table's first rows for the view model's lifetime.
 */
#include "SearchViewModel.h"

#include "foundation/NumberValue.h"
#include "services/GoodsTableDBHelper.h"
#include "ui/StandardUserDefaultsManager.h"
#include "ui/StringUtility.h"
#include "foundation/Utf8.h"

namespace zt {

namespace {


}  // namespace

Signal<std::optional<GoodsModelList>> SearchViewModel::searchStockForSearchText(const std::optional<std::string>& text) {
    auto self = this;
    return Signal<std::optional<GoodsModelList>>::create([self, text](const SubscriberPtr<std::optional<GoodsModelList>>& s) -> DisposablePtr {
        const std::string t = text.value_or("");
        auto& table = GoodsTableDBHelper::sharedGoodsTableDBHelper();
        // Characters are counted as UTF-8 code points, so a single Chinese character counts as 1
        // and still gives the default list; an absent text counts as empty.
        if (utf8CharacterCount(t) < 2) s->sendNext(self->getDefaultStocks());
        else if (isNumber(t)) s->sendNext(table.filterGoodsByCode(t));
        else s->sendNext(table.filterGoodsBySpell(t));
        s->sendCompleted();
        return nullptr;
    });
}

std::optional<GoodsModelList> SearchViewModel::getDefaultStocks() {
    std::vector<std::uint32_t> history;
    if (auto stored = StandardUserDefaultsManager::sharedStandardUserDefaultsManager().getViewedGoodsIds(); stored && stored->is_array())
        for (const auto& id : *stored)
            if (auto goodsId = integerValue(id); goodsId > 0 && goodsId <= 0xFFFFFFFFLL) history.push_back(static_cast<std::uint32_t>(goodsId));
    auto& table = GoodsTableDBHelper::sharedGoodsTableDBHelper();
    if (!history.empty()) {
        if (!viewedGoodsBeans_) viewedGoodsBeans_ = table.getGoodsBeansWithGoodsIds(history);
        return *viewedGoodsBeans_;
    }
    if (!defaultsGoodsBeansInDB_) defaultsGoodsBeansInDB_ = table.queryGoodsWithLimit(20, 0);
    return *defaultsGoodsBeansInDB_;
}

}  // namespace zt
