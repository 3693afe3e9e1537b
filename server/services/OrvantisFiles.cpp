/*
 * Serializes one security's day bars into an Orvantis_Data message, ending no later than the last
 * finished market day; an unknown id gives none.
 */
#include "OrvantisFiles.h"

#include "OrvantisData.pb.h"
#include "market/Bars.h"

#include <algorithm>

namespace zt::server {

int64_t lastFinishedOrdinal(const MarketMoment& moment) {
    // A day counts as finished only once all kSlotsPerDay slots are out; otherwise the day before
    // is the last finished one.
    return moment.points >= kSlotsPerDay ? moment.ordinal : moment.ordinal - 1;
}

std::optional<std::string> makeOrvantisFile(const ServiceContext& context, uint32_t goodsId, size_t count,
                                            int64_t endOrdinal) {
    const Security* security = context.market.find(goodsId);
    if (!security) return std::nullopt;
    auto moment = context.clock.moment();
    // The same bars a candle request for the day period shows for that day.
    auto bars = barsOf(context.quotes, *security, kPeriodDay, moment, std::min(endOrdinal, lastFinishedOrdinal(moment)), count);
    zt_pb::Orvantis_Data file;
    for (const Bar& bar : bars) {
        auto* k = file.add_klines();
        k->set_datetime(bar.datetime);
        k->set_price(bar.price);
        k->set_open(bar.open);
        k->set_high(bar.high);
        k->set_low(bar.low);
        k->set_volume(bar.volume);
        k->set_amount(bar.amount);
    }
    // The previous price of the oldest bar, or 0 when there are no bars.
    file.set_fisrtclose(bars.empty() ? 0 : bars.front().prevPrice);
    file.set_goodsid(goodsId);
    return file.SerializeAsString();
}

}  // namespace zt::server
