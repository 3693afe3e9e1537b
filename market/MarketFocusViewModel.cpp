/*
 * Holds the three hot-spots sections and fetches them. The constructor fills the sections with
 * empty records (9 sectors, then 10 and 10 stocks), so the grid has its shape before any reply.
 * requestMarketFocus sends one packed request, then decodes and reads the reply before moving to
 * the main thread. On the main thread it replaces all sections in one assignment and then signals
 * the subscriber. itemAt checks bounds, so callers can pass any index.
 */
#include "MarketFocusViewModel.h"

#include "messages/MarketFocusRequest.h"
#include "services/ServiceCatalogue.h"

namespace zt {

namespace {

constexpr std::uint32_t kGroupRankCount = 6;
constexpr std::uint32_t kGoodsRankCount = 16;
constexpr std::size_t kWeakGroupsShown = 3;
// A sector's one value and a stock's two, by position.
const std::vector<std::int32_t> kSectorFields = {QuoteField::kZDF};
const std::vector<std::int32_t> kStockFields = {QuoteField::kZDF, QuoteField::kPrice};

std::vector<GoodsModelPtr> placeholders(std::size_t count) {
    std::vector<GoodsModelPtr> models;
    for (std::size_t i = 0; i < count; ++i) models.push_back(GoodsModel::emptyGoodsModel());
    return models;
}

}  // namespace

MarketFocusViewModel::MarketFocusViewModel() : items_{placeholders(9), placeholders(10), placeholders(10)} {}

GoodsModelPtr MarketFocusViewModel::itemAt(int section, int row) const {
    // Negative or out-of-range indices give null; callers treat null as a missing item.
    if (section < 0 || row < 0 || static_cast<std::size_t>(section) >= items_.size()) return nullptr;
    const auto& list = items_[static_cast<std::size_t>(section)];
    return static_cast<std::size_t>(row) < list.size() ? list[static_cast<std::size_t>(row)] : nullptr;
}

Bytes MarketFocusViewModel::packParameters() {
    return messageBytes(MarketFocus_Request::builder()
                            .setLastUpdateMarketTime(0)
                            .setLastUpdateMarketDate(0)
                            .setGroupRankCount(kGroupRankCount)
                            .setGoodsRankCount(kGoodsRankCount)
                            .build());
}

MarketFocusViewModel::Sections readMarketFocusReply(const MarketFocus_Reply& reply) {
    auto sectors = readQuoteRows(kSectorFields, reply.quotaStrongGroup());
    const auto& weak = reply.quotaWeakGroup();
    // Only the first three weak sectors are kept, appended after the strong ones; min covers
    // replies with fewer. For example, 6 strong and 5 weak sectors give 6 + 3 = 9 sectors.
    std::vector<DynaValueData_ReplyDynaQuota> shownWeak(weak.begin(), weak.begin() + static_cast<long>(std::min(weak.size(), kWeakGroupsShown)));
    for (auto& model : readQuoteRows(kSectorFields, shownWeak)) sectors.push_back(std::move(model));
    return {std::move(sectors), readQuoteRows(kStockFields, reply.quotaStrongGoods()), readQuoteRows(kStockFields, reply.quotaWeakGoods())};
}

Signal<Unit> MarketFocusViewModel::requestMarketFocus() {
    std::weak_ptr<MarketFocusViewModel> weak = weak_from_this();
    return Signal<Unit>::create([weak](const SubscriberPtr<Unit>& subscriber) -> DisposablePtr {
        auto self = weak.lock();
        // If the view model is gone when the signal is subscribed, the signal completes without a
        // value or a request.
        if (!self) {
            subscriber->sendCompleted();
            return nullptr;
        }
        // Read on the reply's queue, applied on the main thread, where the page reads the lists.
        return self->sendPBHttpRequest(kServiceMarketFocus, packParameters(), std::string())
            .flattenMap([](const Bytes& bytes) { return decodeReply<MarketFocus_Reply>(bytes); })
            .map([](const MarketFocus_Reply& reply) { return readMarketFocusReply(reply); })
            .deliverOnMain()
            .subscribe(
                [weak, subscriber](const Sections& sections) {
                    // The next value is sent even when the view model is gone, so the page still
                    // runs its reload and end notification.
                    if (auto me = weak.lock()) me->items_ = sections;
                    subscriber->sendNext(Unit{});
                },
                [subscriber](const Error& error) { subscriber->sendError(error); },
                [subscriber] { subscriber->sendCompleted(); });
    });
}

}  // namespace zt
