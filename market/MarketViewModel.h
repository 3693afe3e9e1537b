#pragma once
// The index tiles' quotes: one quote-values request for the four main indices (price, change,
// change percent), read into one record per element.

#include "market/QuoteFields.h"
#include "services/BaseViewModel.h"

#include <memory>
#include <vector>

namespace zt {

class MarketViewModel : public BaseViewModel, public std::enable_shared_from_this<MarketViewModel> {
public:
    // The request: the index ids, fields 4, -120, -140, sorted by id ascending.
    static DynaValueRequest packParameters();
    // On subscription sends the request; sends the records (on the main thread) and completes, or
    // the error -1000 "未知错误" for a reply that is no valid message.
    Signal<std::vector<GoodsModelPtr>> requestIndexDynamicStockData();
    // One record per index, with its id and name, for the detail pager.
    static std::vector<GoodsModelPtr> getIndexGoodsModels();
};

// The records of a tiles reply.
std::vector<GoodsModelPtr> readIndexReply(const DynaValueData_Reply& reply);

}  // namespace zt
