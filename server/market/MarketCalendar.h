#pragma once
// Trading days and minutes of the Shanghai and Shenzhen markets, in Shanghai time (UTC+8).
// Trading days are Monday to Friday; a day has 240 minute slots, 09:30-11:29 and 13:00-14:59.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zt::server {

using WallTime = std::chrono::system_clock::time_point;
using Days = std::chrono::sys_days;

inline constexpr int kSlotsPerDay = 240;

struct ShanghaiTime {
    Days day;
    int secondsOfDay = 0;
};

// The days the market's calendar serves: from the market's first trading day (1990-12-19) to the
// end of 2199, well inside what the clock's count of nanoseconds holds. A day a client names outside
// them is no day of the market; it is never turned into a moment.
struct MarketRange {
    Days first;
    Days last;
};
MarketRange marketRange();
bool withinMarketRange(Days day);

ShanghaiTime toShanghai(WallTime at);
// Defined for the days of the market's range.
WallTime fromShanghai(Days day, int secondsOfDay);
// "2026-03-02T10:30:00" (or "2026-03-02 10:30", seconds optional), read as Shanghai time; none
// outside the market's range.
std::optional<WallTime> parseShanghaiTime(std::string_view text);

uint32_t dateNumber(Days day);  // yyyymmdd
bool isTradingDay(Days day);
// Trading days counted from Monday 1970-01-05 (ordinal 0); defined for trading days.
int64_t tradingOrdinal(Days day);
Days dayOfOrdinal(int64_t ordinal);

// Minutes after midnight at which a slot starts.
int slotStartMinute(int slot);
// HHMMSS of the slot's start, without leading zeros (93000).
uint32_t slotTime(int slot);
// HHMM of the slot's end (0945 for the slot starting 09:44), for minute bars.
uint32_t slotEndHourMinute(int slot);

// Where the market stands at a moment: the trading day shown and how many of its minute slots
// have begun. Before 09:30 and on days without trading, the previous trading day, closed.
struct MarketMoment {
    int64_t ordinal = 0;
    uint32_t date = 0;     // yyyymmdd
    int points = 0;        // 1 to 240
    uint32_t time = 0;     // HHMMSS: the running slot's start, 113000 at lunch, 150000 once closed
    uint32_t sysDate = 0;  // the calendar date and time of day in Shanghai
    uint32_t sysTime = 0;
    // The session of `date` has closed: its figures stand as they closed until the next one opens.
    bool closed = false;
};

MarketMoment marketMomentAt(WallTime at);

// The trading day (yyyymmdd) of the session a figure read at `now` counts for: the session it
// belongs to, the one shown. A figure that carries into the next session as it stands (a latest
// price, at which that session opens) counts for the coming one once its own has closed.
uint32_t sessionOfFigure(const MarketMoment& now, bool carriesOver);

}  // namespace zt::server

namespace zt::server {
// The day of a yyyymmdd number, or none when it names no valid date of the market's range.
std::optional<Days> dayOfDateNumber(int64_t date);
// The ordinal of the trading day a request names by its date: that day, or the trading day before
// it when it names a day without trading; the current day for 0, an invalid date, a date outside
// the market's range or a later date.
int64_t ordinalForRequestedDate(int64_t date, const MarketMoment& now);

// The trading day a request that names its client's market date `date` (0 while that client's
// clock has not answered) gets: the day `ordinalForRequestedDate` gives, except that the trading
// day just before the current one, named once the current one has opened, is a client clock that
// last answered before the open: it gets the current day. An earlier day named is a past day the
// client asks for. `named` tells whether the day given is the very day the client named, so that
// what the client holds of that day (its last time, a cursor) still applies; a date of 0 names none.
struct RequestedDay {
    int64_t ordinal = 0;
    bool named = false;
};
RequestedDay marketDayForRequest(int64_t date, const MarketMoment& now);
}  // namespace zt::server
