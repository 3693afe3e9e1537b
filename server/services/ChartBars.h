#pragma once
// The bars that the buy/sell points and the indicator lines are computed on: the same bars a
// candlestick request for the period shows today.

#include "QuoteServer.h"
#include "market/Bars.h"

namespace zt::server {

inline constexpr size_t kChartBars = 200;

inline std::vector<Bar> chartBars(const ServiceContext& context, uint32_t goodsId, uint32_t period) {
    const Security* security = context.market.find(goodsId);
    if (!security) return {};
    auto moment = context.clock.moment();
    return barsOf(context.quotes, *security, period, moment, moment.ordinal, kChartBars);
}

}  // namespace zt::server
