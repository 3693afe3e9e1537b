/*
 * Builds the index tiles' quote request and reads its reply. The request carries the ids from the
 * index table and asks for price, change and change percent, sorted ascending by id. The reply
 * bytes are decoded and read against the same field list, and the records, the error or the
 * completion reach the subscriber on the main thread.
 */
#include "MarketViewModel.h"

#include "services/ServiceCatalogue.h"
#include "services/StockConstants.h"

namespace zt {

namespace {
// One list serves both the request and the reading, so each reply text is matched to the field
// asked at its position.
const std::vector<std::int32_t> kTileFields = {QuoteField::kPrice, QuoteField::kZhangDie, QuoteField::kZDF};
}

DynaValueRequest MarketViewModel::packParameters() {
    return DynaValueRequest::forIds(StockConstants::indexStockIds(), kTileFields, QuoteField::kGoodsId, false);
}

std::vector<GoodsModelPtr> readIndexReply(const DynaValueData_Reply& reply) { return readQuoteRows(kTileFields, reply.quotaValue()); }

Signal<std::vector<GoodsModelPtr>> MarketViewModel::requestIndexDynamicStockData() {
    using Models = std::vector<GoodsModelPtr>;
    std::weak_ptr<MarketViewModel> weak = weak_from_this();
    return Signal<Models>::create([weak](const SubscriberPtr<Models>& subscriber) -> DisposablePtr {
        auto self = weak.lock();
        // A released view model completes the subscriber with no value and no error.
        if (!self) {
            subscriber->sendCompleted();
            return nullptr;
        }
        return self->sendPBHttpRequest(kServiceDynaValueData, packParameters().data(), std::string())
            .flattenMap([](const Bytes& bytes) { return decodeReply<DynaValueData_Reply>(bytes); })
            .map([](const DynaValueData_Reply& reply) { return readIndexReply(reply); })
            .deliverOnMain()
            .subscribe([subscriber](const Models& models) { subscriber->sendNext(models); },
                       [subscriber](const Error& error) { subscriber->sendError(error); },
                       [subscriber] { subscriber->sendCompleted(); });
    });
}

std::vector<GoodsModelPtr> MarketViewModel::getIndexGoodsModels() {
    std::vector<GoodsModelPtr> models;
    for (const auto& entry : StockConstants::indexStockArray()) {
        auto model = std::make_shared<GoodsModel>();
        model->setGoodsId(entry["goodsId"].get<std::uint32_t>());
        model->setGoodsName(entry["goodsName"].get<std::string>());
        models.push_back(model);
    }
    return models;
}

}  // namespace zt
