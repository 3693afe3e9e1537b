/*
 * Turns a series of bars into indicator lines for the chart and into buy and sell points. Each
 * indicator converts bar prices from thousandths to units (closes), builds its series with the
 * moving-average and exponential-average helpers or the money-flow helpers, and hands each series
 * to line, which rounds it to fixed point. indicatorLines picks the indicator by id, and
 * tradePoints reads the bars' own 5- and 10-bar averages.
 */
#include "Indicators.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zt::server {

namespace {

// Fixed point: hundredths for every indicator but Ferrovik and Dumorel, which the chart reads in
// ten-thousandths.
int32_t fixedPoint(double value, double unit) {
    // Rounds before clamping to the int32 range, so out-of-range values saturate: 1.2345 at unit
    // 100 becomes 123.
    double scaled = std::round(value * unit);
    return static_cast<int32_t>(std::clamp(scaled, static_cast<double>(std::numeric_limits<int32_t>::min()),
                                           static_cast<double>(std::numeric_limits<int32_t>::max())));
}

constexpr double kTenThousandths = 10000;

std::vector<double> closes(const std::vector<Bar>& bars) {
    std::vector<double> values;
    // Prices are kept in thousandths: 12345 becomes 12.345.
    for (const auto& bar : bars) values.push_back(bar.price / 1000.0);
    return values;
}

std::vector<double> ema(const std::vector<double>& values, int n) {
    std::vector<double> out(values.size());
    double alpha = 2.0 / (n + 1);
    // Seeded with the first value, then alpha = 2/(n+1), which is 2/13 for n = 12.
    for (size_t i = 0; i < values.size(); ++i) out[i] = i == 0 ? values[0] : alpha * values[i] + (1 - alpha) * out[i - 1];
    return out;
}

std::vector<double> movingAverage(const std::vector<double>& values, size_t n) {
    std::vector<double> out(values.size());
    double sum = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        sum += values[i];
        if (i >= n) sum -= values[i - n];
        // Before n values exist, the divisor is the count so far: with n = 5, the third entry is
        // the sum of three values over 3.
        out[i] = sum / static_cast<double>(std::min(i + 1, n));
    }
    return out;
}

IndicatorLine line(std::string name, uint32_t type, const std::vector<double>& values, double unit = 100) {
    IndicatorLine result{std::move(name), type, {}};
    for (double value : values) result.values.push_back(fixedPoint(value, unit));
    return result;
}

std::vector<IndicatorLine> macd(const std::vector<Bar>& bars) {
    auto price = closes(bars);
    auto fast = ema(price, 12), slow = ema(price, 26);
    std::vector<double> diff(price.size()), bar(price.size());
    for (size_t i = 0; i < price.size(); ++i) diff[i] = fast[i] - slow[i];
    auto dea = ema(diff, 9);
    // The bars are twice the gap between DIFF and its 9-bar average.
    for (size_t i = 0; i < price.size(); ++i) bar[i] = 2 * (diff[i] - dea[i]);
    return {line("DIFF", kLineDrawnAsLine, diff), line("DEA", kLineDrawnAsLine, dea), line("MACD", kLineDrawnAsBars, bar)};
}

std::vector<IndicatorLine> kdj(const std::vector<Bar>& bars) {
    std::vector<double> k(bars.size()), d(bars.size()), j(bars.size());
    double lastK = 50, lastD = 50;
    for (size_t i = 0; i < bars.size(); ++i) {
        // A window of up to nine bars ending at this one.
        size_t from = i >= 8 ? i - 8 : 0;
        uint32_t high = bars[from].high, low = bars[from].low;
        for (size_t x = from; x <= i; ++x) {
            high = std::max(high, bars[x].high);
            low = std::min(low, bars[x].low);
        }
        // The close's place in the window's range, from 0 to 100: high 110, low 100 and close 105
        // give 50; a flat window gives 50.
        double rsv = high == low ? 50.0 : (bars[i].price - low) * 100.0 / (high - low);
        // K and D each start at 50 and move a third of the way toward the new value.
        lastK = lastK * 2 / 3 + rsv / 3;
        lastD = lastD * 2 / 3 + lastK / 3;
        k[i] = lastK;
        d[i] = lastD;
        j[i] = 3 * lastK - 2 * lastD;
    }
    return {line("K", kLineDrawnAsLine, k), line("D", kLineDrawnAsLine, d), line("J", kLineDrawnAsLine, j)};
}

std::vector<IndicatorLine> ferrovik(const std::vector<Bar>& bars) {
    auto price = closes(bars);
    auto average = movingAverage(price, 20);
    std::vector<double> distance(price.size());
    // Percent distance from the 20-bar average: close 10.5 over average 10 gives 5, kept as 50000
    // in ten-thousandths.
    for (size_t i = 0; i < price.size(); ++i) distance[i] = (price[i] - average[i]) * 100.0 / average[i];
    return {line("Ferrovik", kLineDrawnAsBars, distance, kTenThousandths),
            line("均值1", kLineDrawnAsLine, movingAverage(distance, 5), kTenThousandths),
            line("均值2", kLineDrawnAsLine, movingAverage(distance, 10), kTenThousandths)};
}

// Net money flow of each bar: the bar's amount signed by its direction, scaled by how far it moved.
std::vector<double> netFlows(const Security& security, const std::vector<Bar>& bars) {
    double unit = security.isStock() ? 1e4 : 1e8;  // 万 for stocks, 亿 for indices and sectors
    std::vector<double> flows;
    for (const auto& bar : bars) {
        // A zero previous close counts as no move.
        double move = bar.prevPrice ? (static_cast<double>(bar.price) - bar.prevPrice) / bar.prevPrice : 0;
        // The move is amplified five times and capped at ±0.3, which is reached at a 6% move; a 2%
        // rise weights the amount by 0.1.
        flows.push_back(static_cast<double>(bar.amount) * std::clamp(move * 5, -0.3, 0.3) / unit);
    }
    return flows;
}

std::vector<double> cumulative(const std::vector<double>& values) {
    std::vector<double> out(values.size());
    double sum = 0;
    // Running sum: 1, 2, 3 becomes 1, 3, 6.
    for (size_t i = 0; i < values.size(); ++i) out[i] = sum += values[i];
    return out;
}

std::vector<IndicatorLine> dumorel(const Security& security, const std::vector<Bar>& bars) {
    auto flows = netFlows(security, bars);
    auto total = cumulative(flows);
    return {line("超户", kLineDrawnAsBars, flows, kTenThousandths), line("累计", kLineDrawnAsLine, total, kTenThousandths),
            line("均值", kLineDrawnAsLine, movingAverage(total, 10), kTenThousandths)};
}

std::vector<IndicatorLine> selmoria(const std::vector<Bar>& bars) {
    auto price = closes(bars);
    auto middle = movingAverage(price, 20);
    std::vector<double> lower(price.size()), upper(price.size());
    for (size_t i = 0; i < price.size(); ++i) {
        size_t from = i >= 19 ? i - 19 : 0;
        double variance = 0;
        // Deviation over the same up-to-20 closes as the average, divided by their count rather
        // than by one less.
        for (size_t x = from; x <= i; ++x) variance += (price[x] - middle[i]) * (price[x] - middle[i]);
        double deviation = std::sqrt(variance / static_cast<double>(i - from + 1));
        // The bands lie two deviations either side of the middle.
        lower[i] = middle[i] - 2 * deviation;
        upper[i] = middle[i] + 2 * deviation;
    }
    return {line("Selmoria", kLineDrawnAsLine, price), line("海面", kLineDrawnAsLine, lower),
            line("海天分界线", kLineDrawnAsLine, middle), line("天际", kLineDrawnAsLine, upper)};
}

std::vector<IndicatorLine> kestrane(const Security& security, const std::vector<Bar>& bars) {
    auto flows = netFlows(security, bars);
    std::vector<double> large(flows.size()), middle(flows.size()), small(flows.size());
    for (size_t i = 0; i < flows.size(); ++i) {
        // The flow is split 55%, 30% and -15%, so the three shares sum to 70% of it; each is then
        // accumulated.
        large[i] = flows[i] * 0.55;
        middle[i] = flows[i] * 0.3;
        small[i] = -flows[i] * 0.15;
    }
    return {line("Dumorel", kLineDrawnAsLine, cumulative(flows)), line("大户资金", kLineDrawnAsLine, cumulative(large)),
            line("中户资金", kLineDrawnAsLine, cumulative(middle)), line("散户资金", kLineDrawnAsLine, cumulative(small))};
}

}  // namespace

std::vector<IndicatorLine> indicatorLines(uint32_t indicatorId, const Security& security, const std::vector<Bar>& bars) {
    // No bars give no lines, whatever the id.
    if (bars.empty()) return {};
    switch (indicatorId) {
    case 2: return macd(bars);
    case 3: return kdj(bars);
    case 4: return ferrovik(bars);
    case 5: return dumorel(security, bars);
    case 6: return selmoria(bars);
    case 7: return kestrane(security, bars);
    default: return {};
    }
}

std::vector<TradePoint> tradePoints(const std::vector<Bar>& bars) {
    std::vector<TradePoint> points;
    for (size_t i = 1; i < bars.size(); ++i) {
        const Bar& before = bars[i - 1];
        const Bar& bar = bars[i];
        // A zero average on either bar skips the pair.
        if (!before.ma5 || !before.ma10 || !bar.ma5 || !bar.ma10) continue;
        // Touching counts as from below: averages equal, then the 5-bar one above, gives a buy
        // dated at the later bar. At most one of the two tests holds per bar.
        if (before.ma5 <= before.ma10 && bar.ma5 > bar.ma10) points.push_back({bar.datetime, true});
        if (before.ma5 >= before.ma10 && bar.ma5 < bar.ma10) points.push_back({bar.datetime, false});
    }
    return points;
}

}  // namespace zt::server
