#pragma once
// Indicator lines and buy/sell points computed from a series of bars (oldest first). Values are
// fixed-point hundredths; Ferrovik (4) and Dumorel (5) in ten-thousandths, as the chart reads them.

#include "Bars.h"
#include "Security.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zt::server {

inline constexpr uint32_t kLineDrawnAsLine = 0;
inline constexpr uint32_t kLineDrawnAsBars = 1;

struct IndicatorLine {
    std::string name;
    uint32_t type = kLineDrawnAsLine;
    std::vector<int32_t> values;  // one per bar
};

// The lines of indicator 2 (MACD) to 7 (Kestrane); none for any other id.
std::vector<IndicatorLine> indicatorLines(uint32_t indicatorId, const Security& security, const std::vector<Bar>& bars);

struct TradePoint {
    uint32_t datetime = 0;
    bool buy = false;
};

// Where the 5-bar average crosses the 10-bar average: upwards a buy point, downwards a sell point.
std::vector<TradePoint> tradePoints(const std::vector<Bar>& bars);

}  // namespace zt::server
