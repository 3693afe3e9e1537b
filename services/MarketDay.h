#pragma once
// Comparing market days (yyyymmdd, as the clock and the replies name them). A day not known (0)
// is the same as no other: data of an unknown day is asked for whole rather than extended, and
// kept data is never called older than a day not known.

#include <cstdint>

namespace zt {

constexpr bool isSameMarketDay(std::uint32_t a, std::uint32_t b) { return a != 0 && a == b; }

// Whether `held`, the newest day of kept data, lies before `day`: the data miss a later day.
constexpr bool isEarlierMarketDay(std::uint32_t held, std::uint32_t day) { return held != 0 && day != 0 && held < day; }

// The market day of a candle's time: day, week and month bars name their newest day (yyyymmdd),
// minute bars their end (yyMMddHHmm).
constexpr std::uint32_t marketDayOfCandle(std::uint32_t datetime) {
    return datetime >= 100000000 ? 20000000 + datetime / 10000 : datetime;
}

}  // namespace zt
