/*
 * Converts between dates and text with fixed patterns, counts the days between a date and now, and
 * reformats clock times. Most of the work goes through formatDate and parseDate, and several
 * helpers round-trip a date through the day pattern to get its midnight. Fixed machine patterns
 * are handled in the en_US_POSIX locale, so user settings cannot change month or weekday names.
 */
#include "DateUtility.h"

#include "foundation/DateFormat.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include "foundation/StringTable.h"

namespace zt {

namespace {

constexpr const char* kNeutralLocale = "en_US_POSIX";
constexpr auto kDay = std::chrono::hours(24);

// Integer division of durations truncates toward zero: 47 hours gives 1 day, and a date 5 hours
// ahead gives 0.
long wholeDays(WallTime::duration elapsed) {
    return static_cast<long>(elapsed / kDay);
}

// Reads the first `length` characters as an int and rejects any leftover characters in that slice:
// "12" gives 12, while "1a" gives nothing.
std::optional<int> leadingInteger(std::string_view text, std::size_t length) {
    int value = 0;
    auto part = text.substr(0, length);
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (ec != std::errc() || end != part.data() + part.size()) return std::nullopt;
    return value;
}

}  // namespace

const char* dbFormatString() { return "yyyy-MM-dd HH:mm:ss"; }
const char* dbFormatString1() { return "yyyyMMddHHmmss"; }
const char* shortdbFormatString() { return "yyyy-MM-dd HH:mm"; }
const char* dayFormatString() { return "yyyy-MM-dd"; }
const char* dayFormatString2() { return "yyyyMMdd"; }
const char* dayFormatString3() { return "yyyy.MM.dd"; }
const char* shortFormatString() { return "dd/MM/yy"; }
const char* humanFormatString() { return "EEEE, MMMM d"; }
const char* usefulhumanFormatString() { return "EE, MMM d yyyy"; }
const char* shortHumanFormatString() { return "dd MMM YY"; }
const char* shortHumanFormatStringWithTime() { return "dd MMM yyyy HH:mm"; }
const char* fullDateFormatString() { return "EEEE, MMMM dd, yyyy"; }
const char* MMDDFormatString() { return "MM-dd"; }

std::optional<WallTime> dateFromString(std::string_view text) {
    return parseDate(text, dbFormatString(), {}, kNeutralLocale);
}

std::optional<WallTime> dateFromDayString(std::string_view text) {
    return parseDate(text, dayFormatString(), {}, kNeutralLocale);
}

std::string stringFromDate(WallTime date, std::string_view format) {
    return formatDate(date, format);
}

std::optional<WallTime> dateFromString(std::string_view text, std::string_view format) {
    return parseDate(text, format);
}

std::optional<WallTime> dateFromUKString(std::string_view text, std::string_view format) {
    return parseDate(text, format, "Europe/London");
}

std::string stringFromDate(WallTime date) { return formatDate(date, dbFormatString()); }
std::string stringMMddFromDate(WallTime date) { return formatDate(date, MMDDFormatString()); }

long daysAgo(WallTime date) {
    return wholeDays(Clock::wallNow() - date);
}

long daysAgoAgainstMidnight(WallTime date) { return daysAgoAgainstMidnight(date, Clock::wallNow(), {}); }

long daysAgoAgainstMidnight(WallTime date, WallTime now, std::string_view timeZone) {
    // Formatting to yyyy-MM-dd and parsing back yields midnight of the date's day in that zone; if
    // parsing fails, the date itself is used. Example: a date at 23:00 yesterday with now at 01:00
    // today is 25 hours after its midnight, which gives 1.
    auto midnight = parseDate(formatDate(date, dayFormatString(), timeZone), dayFormatString(), timeZone).value_or(date);
    auto seconds = static_cast<std::int32_t>(std::chrono::duration_cast<std::chrono::seconds>(now - midnight).count());
    return seconds / 86400;
}

std::optional<WallTime> dateFromString(std::string_view text, std::string_view format, std::string_view timeZone) {
    return parseDate(text, format, timeZone);
}

std::string stringFromDate(WallTime date, std::string_view format, std::string_view timeZone) {
    return formatDate(date, format, timeZone);
}

std::string stringDaysAgoAgainstMidnight(WallTime date, bool flag) {
    long days = flag ? daysAgoAgainstMidnight(date) : daysAgo(date);
    // Any nonzero count gets the localized suffix, including a negative count for a later day. The
    // same day shows the time as HH:mm instead.
    if (days != 0) return std::to_string(days) + localizedString("天前");
    return formatDate(date, "HH:mm");
}

std::string stringDaysAgo(WallTime date) { return stringDaysAgoAgainstMidnight(date, true); }

int weekday(WallTime date) {
    // Returns 1 for Sunday through 7 for Saturday by matching the neutral-locale short name; a
    // name that matches nothing also gives 1.
    static constexpr const char* kNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    auto name = formatDate(date, "EEE", {}, kNeutralLocale);
    for (int i = 0; i < 7; ++i) {
        if (name == kNames[i]) return i + 1;
    }
    return 1;
}

WallTime beginningOfDay(WallTime date) {
    return parseDate(formatDate(date, dayFormatString()), dayFormatString()).value_or(date);
}

// Example: a Wednesday has weekday 4, so it steps back 3 days to Sunday and then to Sunday's
// midnight.
WallTime beginningOfWeek(WallTime date) {
    // Back by whole days, then to that day's midnight, so a change of clocks in between is harmless.
    return beginningOfDay(date - kDay * (weekday(date) - 1));
}

std::string stringForDisplayFromDate(WallTime date, bool prefixed) {
    auto now = Clock::wallNow();
    std::string pattern;
    // Any date from today's midnight on, later ones included, shows as a time. Dates within the
    // last seven days show the weekday name, and older dates in the same year leave out the year.
    // The quoted 'at' and 'on' are literal text in the pattern.
    if (date >= beginningOfDay(now)) {
        pattern = prefixed ? "'at' h:mm a" : "h:mm a";
    } else {
        if (date > now - kDay * 7) {
            pattern = "EEEE";
        } else if (formatDate(date, "yyyy") == formatDate(now, "yyyy")) {
            pattern = "MMM d";
        } else {
            pattern = "MMM d, yyyy";
        }
        if (prefixed) pattern = "'on' " + pattern;
    }
    return formatDate(date, pattern);
}

WallTime convertEpochMSTimeToDate(std::string_view text) {
    long long ms = 0;
    auto begin = text.data();
    auto end = text.data() + text.size();
    while (begin != end && (*begin == ' ' || *begin == '\t')) ++begin;
    // A failed parse leaves ms at 0, giving the epoch. Milliseconds are cut to whole seconds, so
    // "1500" becomes 1 second.
    std::from_chars(begin, end, ms);
    return WallTime(std::chrono::duration_cast<WallTime::duration>(std::chrono::seconds(ms / 1000)));
}

WallTime newDateTimeIgnoringDate(WallTime date) {
    auto today = formatDate(Clock::wallNow(), dayFormatString());
    // Combines today's date with the date's hour and minute, dropping its seconds; if the result
    // fails to parse, the date comes back unchanged.
    return parseDate(today + " " + formatDate(date, "HH:mm"), shortdbFormatString()).value_or(date);
}

std::string time24FromDate(WallTime date, std::string_view timeZone) {
    return formatDate(date, "HH:mm", timeZone, kNeutralLocale);
}

std::optional<WallTime> dateFromTime24(std::string_view time24, std::string_view timeZone) {
    return parseDate(time24, "HH:mm", timeZone, kNeutralLocale);
}

bool userSetTwelveHourMode() {
    // This platform has no 12-hour clock setting; times always show on the 24-hour clock.
    return false;
}

std::string time12FromTime24(std::string_view time24) {
    // Takes only the HH:mm shape. Examples: "00:05" gives "12:05 AM", "12:00" gives "12:00 PM" and
    // "13:30" gives "01:30 PM"; a failed check returns an empty string.
    if (time24.size() != 5 || time24[2] != ':') return {};
    auto hour = leadingInteger(time24, 2);
    auto minute = leadingInteger(time24.substr(3), 2);
    if (!hour || !minute || *hour > 23 || *minute > 59) return {};
    char out[24];
    int hour12 = *hour % 12 == 0 ? 12 : *hour % 12;
    std::snprintf(out, sizeof out, "%02d:%02d %s", hour12, *minute, *hour < 12 ? "AM" : "PM");
    return out;
}

}  // namespace zt
