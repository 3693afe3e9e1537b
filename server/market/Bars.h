#pragma once
// Candlestick bars of every period, built from the same day paths as the quotes.

#include "MarketCalendar.h"
#include "QuoteModel.h"

#include <cstdint>
#include <vector>

namespace zt::server {

inline constexpr uint32_t kPeriodDay = 100;
inline constexpr uint32_t kPeriodWeek = 101;
inline constexpr uint32_t kPeriodMonth = 102;

struct Bar {
    uint32_t datetime = 0;  // yyyyMMdd, or yyMMddHHmm for minute bars
    uint32_t open = 0;
    uint32_t high = 0;
    uint32_t low = 0;
    uint32_t price = 0;      // the bar's close
    uint32_t prevPrice = 0;  // the close of the bar before
    uint64_t volume = 0;
    uint64_t amount = 0;
    uint32_t ma5 = 0;  // 0 where fewer bars came before
    uint32_t ma10 = 0;
    uint32_t ma20 = 0;
};

bool isKnownPeriod(uint32_t period);

// The oldest day that the last `count` bars of a day, week or month period up to `endOrdinal`
// reach, with the bars their moving averages need.
int64_t oldestDayOfBars(uint32_t period, int64_t endOrdinal, size_t count);

// The month bars the application shows; what they reach, with their averages, is as far back as
// any chart goes: a chart asked for more bars of any period ends there (at the first whole bar), so
// that however many a client asks for, a chart draws no older history than the server makes ahead.
inline constexpr size_t kMonthBarsReached = KeptBars::kBarsShown;
// The oldest day a chart reaches on the trading day `today`.
int64_t oldestChartDay(int64_t today);

// The last `count` bars of `period` up to `endOrdinal` (the current day counts only its minutes
// so far), oldest first, with their moving averages; none before oldestChartDay. Day, week and month
// bars are read from what the quotes keep of the application's charts (KeptBars) where it reaches,
// and drawn in passing further back.
std::vector<Bar> barsOf(const QuoteModel& quotes, const Security& security, uint32_t period, const MarketMoment& now,
                        int64_t endOrdinal, size_t count);

}  // namespace zt::server
