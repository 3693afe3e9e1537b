#pragma once
// Small bar, point and indicator fixtures for the chart tests.
#include "charts/KLineModel.h"

#include <string>
#include <utility>
#include <vector>

namespace zt::test {

// A candle-reply bar with prices in thousandths.
inline CandleStick_ReplyCandleStick candle(uint32_t time, uint32_t open, uint32_t high, uint32_t low, uint32_t close,
                                           uint32_t previous, uint64_t amount = 1000, uint32_t ma5 = 0,
                                           uint32_t ma10 = 0, uint32_t ma20 = 0) {
    auto b = CandleStick_ReplyCandleStick::builder();
    b.setDatetime(time).setPrice(close).setOpen(open).setClose(previous).setHigh(high).setLow(low).setVolume(amount / 10)
        .setAmount(amount);
    if (ma5) b.setMa5(ma5);
    if (ma10) b.setMa10(ma10);
    if (ma20) b.setMa20(ma20);
    return b.build();
}

// `count` candles, newest first as the reply lists them; bar i (0 = oldest) closes at 10000 + i.
inline std::vector<CandleStick_ReplyCandleStick> candles(int count) {
    std::vector<CandleStick_ReplyCandleStick> out;
    for (int i = count - 1; i >= 0; --i) {
        uint32_t c = 10000 + i;
        out.push_back(candle(20150101 + i, c, c + 100, c - 100, c, c - 1, 1000 + i));
    }
    return out;
}

inline Orvantis_DataCandleStick gameBar(uint32_t time, uint32_t price, uint64_t amount = 1000) {
    return Orvantis_DataCandleStick::builder()
        .setDatetime(time).setPrice(price).setOpen(price).setHigh(price + 50).setLow(price - 50).setVolume(amount)
        .setAmount(amount).build();
}

inline line indicatorLine(const std::string& name, const std::vector<int32_t>& values) {
    auto b = line::builder();
    b.setName(name).setType(0);
    for (int32_t v : values) b.addPoints(point::builder().setValue(v).build());
    return b.build();
}

}  // namespace zt::test
