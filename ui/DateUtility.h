#pragma once
// Dates: the system's date patterns, parsing and formatting, and relative day texts.
// Unless a function says otherwise it works in the device's locale and time zone.

#include "foundation/Clock.h"

#include <optional>
#include <string>
#include <string_view>

namespace zt {

// Date patterns.
const char* dbFormatString();                  // "yyyy-MM-dd HH:mm:ss"
const char* dbFormatString1();                 // "yyyyMMddHHmmss"
const char* shortdbFormatString();             // "yyyy-MM-dd HH:mm"
const char* dayFormatString();                 // "yyyy-MM-dd"
const char* dayFormatString2();                // "yyyyMMdd"
const char* dayFormatString3();                // "yyyy.MM.dd"
const char* shortFormatString();               // "dd/MM/yy"
const char* humanFormatString();               // "EEEE, MMMM d"
const char* usefulhumanFormatString();         // "EE, MMM d yyyy"
const char* shortHumanFormatString();          // "dd MMM YY"
const char* shortHumanFormatStringWithTime();  // "dd MMM yyyy HH:mm"
const char* fullDateFormatString();            // "EEEE, MMMM dd, yyyy"
const char* MMDDFormatString();                // "MM-dd"

// "yyyy-MM-dd HH:mm:ss" read in the neutral locale; nothing when the text does not match.
std::optional<WallTime> dateFromString(std::string_view text);
// "yyyy-MM-dd" (local midnight) read in the neutral locale.
std::optional<WallTime> dateFromDayString(std::string_view text);
std::string stringFromDate(WallTime date, std::string_view format);
std::optional<WallTime> dateFromString(std::string_view text, std::string_view format);
// As dateFromString(text, format), read in the time zone of London.
std::optional<WallTime> dateFromUKString(std::string_view text, std::string_view format);
std::string stringFromDate(WallTime date);       // "yyyy-MM-dd HH:mm:ss"
std::string stringMMddFromDate(WallTime date);   // "MM-dd"

// Whole days elapsed from `date` to now: less than 24 hours gives 0.
long daysAgo(WallTime date);
// Whole days from the start of the day of `date` to now.
long daysAgoAgainstMidnight(WallTime date);
// "N天前" for a day count other than 0 (counted from midnight or not), else the time as "HH:mm".
std::string stringDaysAgoAgainstMidnight(WallTime date, bool flag);
std::string stringDaysAgo(WallTime date);
// The same against a given now and in a given time zone (empty: the device's), so that lists can
// be shown for any clock and zone.
std::optional<WallTime> dateFromString(std::string_view text, std::string_view format, std::string_view timeZone);
std::string stringFromDate(WallTime date, std::string_view format, std::string_view timeZone);
long daysAgoAgainstMidnight(WallTime date, WallTime now, std::string_view timeZone);

// The weekday of `date`: 1 is Sunday, 7 Saturday.
int weekday(WallTime date);

// A date of today as "h:mm a", one of the last seven days as its weekday, an older one as
// "MMM d" (with the year when it is not this year); `prefixed` adds "at " or "on ".
std::string stringForDisplayFromDate(WallTime date, bool prefixed = false);
WallTime beginningOfDay(WallTime date);
// Midnight of the Sunday that begins the week of `date`.
WallTime beginningOfWeek(WallTime date);
// The date of a text holding milliseconds since 1970 (its leading integer).
WallTime convertEpochMSTimeToDate(std::string_view text);
// Today at the hour and minute of `date`, seconds 0.
WallTime newDateTimeIgnoringDate(WallTime date);

// "HH:mm" of `date` in `timeZone`.
std::string time24FromDate(WallTime date, std::string_view timeZone);
// The date that the "HH:mm" text names in `timeZone` (on 1970-01-01).
std::optional<WallTime> dateFromTime24(std::string_view time24, std::string_view timeZone);
// Whether the device shows times on the 12-hour clock.
bool userSetTwelveHourMode();
// "HH:mm" as "hh:mm AM" or "hh:mm PM" (0:xx is 12 AM, 12:xx is 12 PM).
std::string time12FromTime24(std::string_view time24);

}  // namespace zt
