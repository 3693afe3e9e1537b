#include "OrvantisFiles.h"

#include "OrvantisData.pb.h"
#include "market/Bars.h"

namespace zt::server {

std::optional<std::string> makeOrvantisFile(const ServiceContext& context, uint32_t goodsId, size_t count) {
    const Security* security = context.market.find(goodsId);
    if (!security) return std::nullopt;
    auto moment = context.clock.moment();
    // The same bars a candle request for the day period shows today.
    auto bars = barsOf(context.quotes, *security, kPeriodDay, moment, moment.ordinal, count);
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
    file.set_fisrtclose(bars.empty() ? 0 : bars.front().prevPrice);
    file.set_goodsid(goodsId);
    return file.SerializeAsString();
}

}  // namespace zt::server
