/*
 * Builds a fresh ICU SimpleDateFormat for each call from the pattern, locale and optional zone id,
 * then either formats a WallTime as milliseconds since the epoch or parses text back strictly.
 * makeFormat returns null on a bad pattern or an unrecognised zone; formatDate turns that into an
 * empty string and parseDate into nothing.
 */
#include "DateFormat.h"

#include "IcuText.h"

#include <cmath>
#include <memory>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

namespace zt {

namespace {

std::unique_ptr<icu::SimpleDateFormat> makeFormat(std::string_view pattern, std::string_view timeZone,
                                                  std::string_view locale) {
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(icu_text::fromUtf8(pattern),
                                                          icu_text::locale(locale), status);
    if (U_FAILURE(status)) return nullptr;
    // An empty zone id leaves the format on ICU's default zone.
    if (!timeZone.empty()) {
        std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu_text::fromUtf8(timeZone)));
        // ICU answers an unknown id with the "unknown" zone (GMT); refuse it instead.
        if (!zone || *zone == icu::TimeZone::getUnknown()) return nullptr;
        format->adoptTimeZone(zone.release());
    }
    return format;
}

}  // namespace

std::string formatDate(WallTime time, std::string_view pattern, std::string_view timeZone,
                       std::string_view locale) {
    auto format = makeFormat(pattern, timeZone, locale);
    if (!format) return {};
    // ICU takes milliseconds as a double; floor rounds instants before the epoch downward, e.g.
    // -1500 µs becomes -2 ms, not -1.
    auto ms = std::chrono::floor<std::chrono::milliseconds>(time.time_since_epoch()).count();
    icu::UnicodeString out;
    format->format(static_cast<UDate>(ms), out);
    return icu_text::toUtf8(out);
}

std::optional<WallTime> parseDate(std::string_view text, std::string_view pattern,
                                  std::string_view timeZone, std::string_view locale) {
    auto format = makeFormat(pattern, timeZone, locale);
    if (!format) return std::nullopt;
    // Non-lenient parsing refuses out-of-range fields instead of rolling them into the next unit.
    format->setLenient(false);
    icu::UnicodeString input = icu_text::fromUtf8(text);
    icu::ParsePosition position(0);
    UDate date = format->parse(input, position);
    // A parse that stops short is refused, e.g. "20260302x" with "yyyyMMdd" leaves the index one
    // short of the length.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
    // llround takes ICU's double milliseconds to whole ones before converting to the wall clock's
    // unit.
    auto ms = std::chrono::milliseconds(static_cast<long long>(std::llround(date)));
    return WallTime(std::chrono::duration_cast<WallTime::duration>(ms));
}

}  // namespace zt
