/*
 * Converts between clock time and Shanghai local days and seconds with a fixed offset of eight
 * hours. Trading days, Monday to Friday, are numbered as a gapless ordinal, and minutes of the day
 * map onto the 240 minute slots. marketMomentAt combines these into the day shown and how many of
 * its slots have begun. sessionOfFigure, ordinalForRequestedDate and marketDayForRequest take such
 * a moment and choose the day that a figure or a request belongs to. Date input, whether text or
 * yyyymmdd numbers, is checked against marketRange before any conversion.
 */
#include "MarketCalendar.h"

#include <charconv>
#include <string>

namespace zt::server {

namespace {

using namespace std::chrono;

// A fixed offset: the conversions below never apply a seasonal shift.
constexpr int kShanghaiOffsetSeconds = 8 * 3600;
constexpr int64_t kFirstMonday = 4;  // 1970-01-05 in days since the epoch
constexpr int kMorningOpen = 9 * 60 + 30;
constexpr int kAfternoonOpen = 13 * 60;
constexpr int kSlotsPerSession = 120;

// Rounds toward negative infinity, unlike C++ division: floorDiv(-1, 7) is -1, not 0. This keeps
// times and days before the epoch on the right day.
int64_t floorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Succeeds only when the field lies inside the text and parses as a number to its last character,
// so "3:" in a two-character field fails.
bool readNumber(std::string_view text, size_t at, size_t length, int& value) {
    if (at + length > text.size()) return false;
    auto [end, error] = std::from_chars(text.data() + at, text.data() + at + length, value);
    return error == std::errc{} && end == text.data() + at + length;
}

}  // namespace

MarketRange marketRange() {
    return {Days{year{1990} / December / 19}, Days{year{2199} / December / 31}};
}

bool withinMarketRange(Days day) {
    const MarketRange range = marketRange();
    return day >= range.first && day <= range.last;
}

ShanghaiTime toShanghai(WallTime at) {
    // Example: 1970-01-01 20:00 UTC is 72000 s, plus 28800 gives 100800. That is day 1 at 14400 s,
    // 04:00 on 2 January in Shanghai. secondsOfDay is always 0 to 86399.
    auto seconds = duration_cast<std::chrono::seconds>(at.time_since_epoch()).count() + kShanghaiOffsetSeconds;
    int64_t day = floorDiv(seconds, 86400);
    return {Days{days{day}}, static_cast<int>(seconds - day * 86400)};
}

WallTime fromShanghai(Days day, int secondsOfDay) {
    return WallTime{duration_cast<system_clock::duration>(day.time_since_epoch() +
                                                            std::chrono::seconds(secondsOfDay - kShanghaiOffsetSeconds))};
}

std::optional<WallTime> parseShanghaiTime(std::string_view text) {
    int year, month, day, hour = 0, minute = 0, second = 0;
    // Accepted lengths are 10 (date only), 16 (with minutes) and 19 (with seconds). readNumber's
    // bounds check guards the fields read before each size test.
    if (!readNumber(text, 0, 4, year) || text.size() < 10 || text[4] != '-' || !readNumber(text, 5, 2, month) ||
        text[7] != '-' || !readNumber(text, 8, 2, day))
        return std::nullopt;
    if (text.size() > 10) {
        if ((text[10] != 'T' && text[10] != ' ') || !readNumber(text, 11, 2, hour) || text.size() < 16 ||
            text[13] != ':' || !readNumber(text, 14, 2, minute))
            return std::nullopt;
        if (text.size() > 16 && (text[16] != ':' || !readNumber(text, 17, 2, second) || text.size() != 19))
            return std::nullopt;
    }
    year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                        std::chrono::day{static_cast<unsigned>(day)}};
    // date.ok() rejects dates such as 30 February. The range check runs before fromShanghai, which
    // is defined only inside the range.
    if (!date.ok() || !withinMarketRange(Days{date}) || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    return fromShanghai(Days{date}, hour * 3600 + minute * 60 + second);
}

uint32_t dateNumber(Days day) {
    year_month_day date{day};
    // Example: 2016-03-01 gives 2016 * 10000 + 300 + 1 = 20160301.
    return static_cast<uint32_t>(static_cast<int>(date.year()) * 10000 + static_cast<unsigned>(date.month()) * 100 +
                                 static_cast<unsigned>(date.day()));
}

bool isTradingDay(Days day) {
    weekday wd{day};
    // Only weekends are excluded; no holiday list is applied.
    return wd != Saturday && wd != Sunday;
}

// Example: day 4 (Monday 1970-01-05) is 0, and day 11, the next Monday, is 5. Saturday (offset 5)
// and Sunday map to Friday's ordinal 4 through the min.
int64_t tradingOrdinal(Days day) {
    int64_t offset = day.time_since_epoch().count() - kFirstMonday;
    int64_t week = floorDiv(offset, 7);
    int64_t weekday = offset - week * 7;
    return week * 5 + std::min<int64_t>(weekday, 4);
}

// Inverse on trading days: ordinal 7 is week 1, weekday 2, so day 4 + 7 + 2 = 13, Wednesday
// 1970-01-14.
Days dayOfOrdinal(int64_t ordinal) {
    int64_t week = floorDiv(ordinal, 5);
    int64_t weekday = ordinal - week * 5;
    return Days{days{kFirstMonday + week * 7 + weekday}};
}

int slotStartMinute(int slot) {
    // Slots 0-119 start at 570 + slot (09:30 on), slots 120-239 at 780 + slot - 120 (13:00 on).
    return slot < kSlotsPerSession ? kMorningOpen + slot : kAfternoonOpen + (slot - kSlotsPerSession);
}

uint32_t slotTime(int slot) {
    int minutes = slotStartMinute(slot);
    // Example: slot 14 starts at minute 584, giving 9 * 10000 + 44 * 100 = 94400.
    return static_cast<uint32_t>((minutes / 60) * 10000 + (minutes % 60) * 100);
}

uint32_t slotEndHourMinute(int slot) {
    int minutes = slotStartMinute(slot) + 1;
    // Example: slot 14 ends at minute 585, giving 945; slot 239 ends at 1500.
    return static_cast<uint32_t>((minutes / 60) * 100 + minutes % 60);
}

MarketMoment marketMomentAt(WallTime at) {
    auto local = toShanghai(at);
    MarketMoment moment;
    int hours = local.secondsOfDay / 3600, minutes = local.secondsOfDay / 60 % 60, seconds = local.secondsOfDay % 60;
    moment.sysDate = dateNumber(local.day);
    moment.sysTime = static_cast<uint32_t>(hours * 10000 + minutes * 100 + seconds);

    int minuteOfDay = local.secondsOfDay / 60;
    Days day = local.day;
    bool closed = false;
    // Before the open or on a weekend, steps back to the previous weekday and shows it complete
    // with all 240 slots.
    if (!isTradingDay(day) || minuteOfDay < kMorningOpen) {
        do day -= days{1};
        while (!isTradingDay(day));
        moment.points = kSlotsPerDay;
        closed = true;
    } else if (minuteOfDay < kMorningOpen + kSlotsPerSession) {
        // 09:30 gives 1 point and 11:29 gives 120.
        moment.points = minuteOfDay - kMorningOpen + 1;
    } else if (minuteOfDay < kAfternoonOpen) {
        // Lunch (11:30-12:59) keeps 120 points. The time test below tells it from 11:29, which
        // also has 120 points.
        moment.points = kSlotsPerSession;
    } else if (minuteOfDay < kAfternoonOpen + kSlotsPerSession) {
        // 13:00 gives 121 and 14:59 gives 240. From 15:00 the day is closed.
        moment.points = kSlotsPerSession + minuteOfDay - kAfternoonOpen + 1;
    } else {
        moment.points = kSlotsPerDay;
        closed = true;
    }
    moment.ordinal = tradingOrdinal(day);
    moment.date = dateNumber(day);
    moment.closed = closed;
    if (closed) moment.time = 150000;
    else if (moment.points == kSlotsPerSession && minuteOfDay >= kMorningOpen + kSlotsPerSession) moment.time = 113000;
    else moment.time = slotTime(moment.points - 1);
    return moment;
}

uint32_t sessionOfFigure(const MarketMoment& now, bool carriesOver) {
    // Once closed, a carried-over figure counts for the next trading day: on a closed Friday,
    // ordinal + 1 is Monday.
    if (carriesOver && now.closed) return dateNumber(dayOfOrdinal(now.ordinal + 1));
    return now.date;
}

}  // namespace zt::server

namespace zt::server {

std::optional<Days> dayOfDateNumber(int64_t date) {
    using namespace std::chrono;
    // yyyymmdd numbers run in the order of their days: outside the range's numbers no day is in it
    // (and what is left fits the calendar's types).
    const MarketRange range = marketRange();
    // The number check comes first, so out-of-range values never reach the casts. A number inside
    // the range can still fail day.ok(), e.g. 20160230.
    if (date < dateNumber(range.first) || date > dateNumber(range.last)) return std::nullopt;
    const auto number = static_cast<uint32_t>(date);
    year_month_day day{year{static_cast<int>(number / 10000)}, month{number / 100 % 100}, std::chrono::day{number % 100}};
    if (!day.ok()) return std::nullopt;
    return Days{day};
}

int64_t ordinalForRequestedDate(int64_t date, const MarketMoment& now) {
    auto day = dayOfDateNumber(date);
    // Dates on or after the shown day, and invalid ones, keep the current ordinal. A weekend date
    // steps back to its Friday.
    if (!day || date >= now.date) return now.ordinal;
    while (!isTradingDay(*day)) *day -= std::chrono::days{1};
    return tradingOrdinal(*day);
}

}  // namespace zt::server

namespace zt::server {

RequestedDay marketDayForRequest(int64_t date, const MarketMoment& now) {
    RequestedDay day{ordinalForRequestedDate(date, now), false};
    // True only when the shown day is the calendar day, that is once today's session has opened.
    const bool currentDayOpened = now.date == now.sysDate;
    // Example: Wednesday is open and the client names Tuesday, ordinal now - 1, so it gets
    // Wednesday. named is then false, because 20160302 is not 20160301.
    if (currentDayOpened && day.ordinal == now.ordinal - 1) day.ordinal = now.ordinal;
    day.named = date != 0 && dateNumber(dayOfOrdinal(day.ordinal)) == date;
    return day;
}

}  // namespace zt::server
