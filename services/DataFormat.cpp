/*
 * Turns a value held as text into its display text, chosen by a numeric format code.
 * getDataByFormat reads the text's leading number once as a 32-bit float and then branches on the
 * code. Percentage and fixed-decimal codes go through formatText. The grouped-integer and pattern
 * codes open an ICU number formatter in the default locale, format into a UTF-16 buffer and
 * convert the result to UTF-8. The date and time codes check fixed-width digit patterns and give
 * no text when the check fails. Each ICU formatter is opened per call and closed by its owning
 * pointer on every return path.
 */
#include "services/DataFormat.h"

#include "services/TextFormat.h"

#include <unicode/unum.h>
#include <unicode/ustring.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

namespace zt {

namespace {

// The leading numeric part of a text ([+-]digits[.digits][e[+-]digits] after blanks) as a 32-bit
// float, 0 when there is none.
float floatValue(const std::string& text) {
    // The bounds test inside isDigit lets the scans below step past the end of the text without
    // checks of their own.
    const auto isDigit = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    std::size_t begin = 0;
    while (begin < text.size() && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    std::size_t end = begin;
    // A sign is consumed but counts as no digit, so "+" or "-." alone ends with zero mantissa
    // digits and gives 0.
    if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
    std::size_t mantissaDigits = 0;
    while (isDigit(end)) ++end, ++mantissaDigits;
    if (end < text.size() && text[end] == '.') {
        ++end;
        while (isDigit(end)) ++end, ++mantissaDigits;
    }
    // Only the scanned characters reach strtof below, so spellings it would otherwise accept, such
    // as "inf", "nan" or "0x1A", give 0 or stop at their first digit.
    if (mantissaDigits == 0) return 0;
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        // An exponent is taken only when a digit follows the 'e' and its optional sign, so "1.5e"
        // and "2e+" keep end before the 'e' and parse as 1.5 and 2.
        std::size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
        if (isDigit(exponent)) {
            end = exponent;
            while (isDigit(end)) ++end;
        }
    }
    // Example: "  -12.5e2kg" passes "-12.5e2" to strtof and gives -1250.
    return std::strtof(text.substr(begin, end - begin).c_str(), nullptr);
}

// strtoll stops at '.', so "12.9" gives 12; values beyond the int64 range saturate at its limits.
std::int64_t integerValue(const std::string& text) { return std::strtoll(text.c_str(), nullptr, 10); }

using NumberFormatPtr = std::unique_ptr<UNumberFormat, decltype(&unum_close)>;

std::string toUtf8(const UChar* text, int32_t length) {
    // One UTF-16 unit needs at most three UTF-8 bytes, and a surrogate pair needs four bytes for
    // two units, so length * 3 plus a terminator always fits.
    std::string out(static_cast<std::size_t>(length) * 3 + 1, '\0');
    int32_t written = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &written, text, length, &status);
    if (U_FAILURE(status)) return {};
    // Drops the unused tail, including the terminator u_strToUTF8 may have written.
    out.resize(static_cast<std::size_t>(written));
    return out;
}

std::string formatWith(UNumberFormat* format, double value) {
    if (!format) return {};
    // Output longer than 128 units makes ICU report an overflow, which U_FAILURE catches, giving
    // an empty text.
    UChar buffer[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = unum_formatDouble(format, value, buffer, 128, nullptr, &status);
    if (U_FAILURE(status)) return {};
    return toUtf8(buffer, length);
}

// A formatter with a positive pattern such as "0.00" in the current locale's symbols.
std::string formatPattern(const char* pattern, double value) {
    // Callers in this file pass only "0.0" and "0.00", which fit the 16 units including the
    // terminator.
    UChar patternText[16];
    u_uastrcpy(patternText, pattern);
    UErrorCode status = U_ZERO_ERROR;
    // A pattern length of -1 means the pattern is terminated; the null locale selects ICU's
    // default locale, whose symbols the pattern uses.
    NumberFormatPtr format(unum_open(UNUM_PATTERN_DECIMAL, patternText, -1, nullptr, nullptr, &status), unum_close);
    return U_SUCCESS(status) ? formatWith(format.get(), value) : std::string();
}

// The integer in the current locale's decimal style, with its grouping separators.
std::string formatDecimal(std::int64_t value) {
    UErrorCode status = U_ZERO_ERROR;
    // Example: in an English locale, 1234567 is shown as "1,234,567".
    NumberFormatPtr format(unum_open(UNUM_DECIMAL, nullptr, 0, nullptr, nullptr, &status), unum_close);
    if (U_FAILURE(status)) return {};
    UChar buffer[64];
    // 64 units leave room for the 19 digits of an int64, its sign and the grouping separators.
    const int32_t length = unum_formatInt64(format.get(), value, buffer, 64, nullptr, &status);
    return U_SUCCESS(status) ? toUtf8(buffer, length) : std::string();
}

// `count` digits from `text` at `at` as a number; -1 when any of them is no digit.
int digits(const std::string& text, std::size_t at, std::size_t count) {
    int value = 0;
    // Reads exactly `count` characters; a text that ends early gives -1 rather than a shorter
    // number, and a count of 0 gives 0.
    for (std::size_t i = at; i < at + count; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

std::optional<std::string> yearMinuteDate(const std::string& text) {
    // Parsed as "yyyymmdd" (the middle pair is read as minutes) and shown as "yyyy/mm".
    if (text.size() != 8) return std::nullopt;
    const int year = digits(text, 0, 4), minute = digits(text, 4, 2), day = digits(text, 6, 2);
    // The last pair is only checked to lie in 1..31 and is then dropped from the output.
    if (year < 0 || minute < 0 || minute > 59 || day < 1 || day > 31) return std::nullopt;
    return text.substr(0, 4) + "/" + text.substr(4, 2);
}

std::optional<std::string> isoDate(const std::string& text) {
    if (text.size() != 8) return std::nullopt;
    const int year = digits(text, 0, 4), month = digits(text, 4, 2), day = digits(text, 6, 2);
    if (year < 0 || month < 0 || day < 0) return std::nullopt;
    // ok() checks the real calendar, including leap years, so month 13 or a 30th of February is
    // rejected.
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    if (!date.ok()) return std::nullopt;
    // The output reuses the original digit text, so leading zeros stay as they were.
    return text.substr(0, 4) + "-" + text.substr(4, 2) + "-" + text.substr(6, 2);
}

// Fields hold -1 for a part that was not all digits; valid is set only by parseHourMinuteSecond.
struct ClockTime {
    int hour = 0, minute = 0, second = 0;
    bool valid = false;
};

// "HHmmss" (6 characters) or "Hmmss" (5 characters).
ClockTime parseHourMinuteSecond(const std::string& text) {
    // Callers pass only texts of 5 or 6 characters, giving 1 or 2 hour digits.
    const std::size_t hourDigits = text.size() - 4;
    ClockTime time{digits(text, 0, hourDigits), digits(text, hourDigits, 2), digits(text, hourDigits + 2, 2)};
    time.valid = time.hour >= 0 && time.hour <= 23 && time.minute >= 0 && time.minute <= 59 && time.second >= 0 &&
                 time.second <= 59;
    return time;
}

std::optional<std::string> shortTime(const std::string& text) {
    // Example: "143005" gives "14:30" and "93005" gives "9:30"; the seconds are checked but not
    // shown.
    if (text.size() == 6 || text.size() == 5) {
        const ClockTime time = parseHourMinuteSecond(text);
        if (!time.valid) return std::nullopt;
        return formatText(text.size() == 6 ? "%02d:%02d" : "%d:%02d", time.hour, time.minute);
    }
    // "mmss" with 4 characters, "mss" otherwise; both shown as "mm:ss".
    const std::size_t minuteDigits = text.size() == 4 ? 2 : 1;
    if (text.size() != minuteDigits + 2) return std::nullopt;
    const int minute = digits(text, 0, minuteDigits), second = digits(text, minuteDigits, 2);
    if (minute < 0 || minute > 59 || second < 0 || second > 59) return std::nullopt;
    // %02d pads the single minute digit of a 3-character text: "905" gives "09:05".
    return formatText("%02d:%02d", minute, second);
}

std::optional<std::string> longTime(const std::string& text) {
    // Example: "93005" gives "9:30:05"; "143005" gives "14:30:05".
    if (text.size() != 6 && text.size() != 5) return std::nullopt;
    const ClockTime time = parseHourMinuteSecond(text);
    if (!time.valid) return std::nullopt;
    return formatText(text.size() == 6 ? "%02d:%02d:%02d" : "%d:%02d:%02d", time.hour, time.minute, time.second);
}

// (v * 100 + 0.5) truncated toward zero, kept within int range.
int roundedPercent(float v) {
    // The product is taken in float and then widened; truncation toward zero makes negative values
    // lean up: 0.1234 gives 12.84, so 12, while -0.1234 gives -11.84, so -11.
    const double value = static_cast<double>(v * 100.0f) + 0.5;
    // A NaN gives 0; infinities fall to the two clamps below.
    if (std::isnan(value)) return 0;
    if (value >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (value <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

}  // namespace

std::optional<std::string> DataFormat::getDataByFormat(const std::optional<std::string>& value, std::int32_t dataFormat) {
    // A missing value gives an empty text, not an absent one; only the date and time codes return
    // no text.
    if (!value) return std::string();
    const std::string& text = *value;
    if (text.empty()) return text;
    // The float is parsed for every code, including those that ignore it (7, 10, 14 and 16 to 18).
    const float v = floatValue(text);
    const double wide = static_cast<double>(v);
    switch (dataFormat) {
    // Example: "0.1234" gives "12%".
    case 1: return formatText("%d%%", roundedPercent(v));
    // Example: "0.1234" gives "12.3%".
    case 2: return formatText("%.1f%%", static_cast<double>(v * 100.0f));
    case 3: return formatText("%.2f%%", static_cast<double>(v * 100.0f));
    case 5: return formatText("%.1f", wide);
    case 6: return formatText("%.2f", wide);
    // Code 7 parses the original text as an integer, not the float, so digits beyond float
    // precision are kept and "1234567.8" shows as 1234567 grouped.
    case 7: return formatDecimal(integerValue(text));
    case 8: return formatPattern("0.0", wide);
    // Example: "12340" gives "12.34".
    case 9: return formatPattern("0.00", wide / 1000);
    case 10: return text;
    case 13:
        // The branch is chosen on the float, and the double is divided; for example, "25000" gives
        // "2.50万" and "2000000" gives "0.02亿".
        if (v > 1000000) return formatPattern("0.00", wide / 1e8) + "亿";
        if (v > 10000) return formatPattern("0.00", wide / 1e4) + "万";
        return formatPattern("0.00", wide);
    case 14: return yearMinuteDate(text);
    case 15: {
        // The value is divided by 100 before the suffix is chosen: "1500000" gives 15000, shown as
        // "1.50万", while "12345" gives "123.45".
        const double w = wide / 100;
        return w > 10000 ? formatText("%.2f万", w / 1e4) : formatText("%.2f", w);
    }
    case 16: return shortTime(text);
    case 17: return isoDate(text);
    case 18: return longTime(text);
    // Code 10 above and every code without a case here return the text unchanged.
    default: return text;
    }
}

}  // namespace zt
