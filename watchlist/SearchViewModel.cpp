#include "SearchViewModel.h"

#include "foundation/NumberValue.h"
#include "services/GoodsTableDBHelper.h"
#include "ui/StandardUserDefaultsManager.h"
#include "ui/StringUtility.h"

namespace zt {

namespace {

std::size_t characterCount(const std::string& text) {
    std::size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

}  // namespace

Signal<std::optional<GoodsModelList>> SearchViewModel::searchStockForSearchText(const std::optional<std::string>& text) {
    auto self = this;
    return Signal<std::optional<GoodsModelList>>::create([self, text](const SubscriberPtr<std::optional<GoodsModelList>>& s) -> DisposablePtr {
        const std::string t = text.value_or("");
        auto& table = GoodsTableDBHelper::sharedGoodsTableDBHelper();
        if (characterCount(t) < 2) s->sendNext(self->getDefaultStocks());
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
