#pragma once
// When the market opens: 09:30 Shanghai wall time, Monday to Friday. Times are Shanghai wall
// times counted as local seconds, read from the date and time the server reports (yyyymmdd,
// HHMMSS), so the device's own clock and zone play no part.

#include <chrono>
#include <cstdint>
#include <optional>

namespace zt {

using MarketWallTime = std::chrono::local_seconds;

// The wall time a reported date and time name; none when they name no valid moment.
constexpr std::optional<MarketWallTime> marketWallTime(std::int64_t date, std::int64_t time) {
    using namespace std::chrono;
    if (date < 0 || date > 99991231 || time < 0) return std::nullopt;
    const year_month_day calendarDay{year{static_cast<int>(date / 10000)}, month{static_cast<unsigned>(date / 100 % 100)},
                                     day{static_cast<unsigned>(date % 100)}};
    const std::int64_t hour = time / 10000, minute = time / 100 % 100, second = time % 100;
    if (!calendarDay.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    return local_days{calendarDay} + hours{hour} + minutes{minute} + seconds{second};
}

// The first open strictly after `now`.
constexpr MarketWallTime nextMarketOpen(MarketWallTime now) {
    using namespace std::chrono;
    for (local_days day = floor<days>(now);; day += days{1}) {
        const weekday dayOfWeek{day};
        const MarketWallTime open = day + hours{9} + minutes{30};
        if (dayOfWeek != Saturday && dayOfWeek != Sunday && open > now) return open;
    }
}

}  // namespace zt
