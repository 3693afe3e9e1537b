/*
 * Formats prices, ratios, share counts and bar times as label texts. The general forms go through
 * snprintf, and the fast row builders use to_chars. Times are checked field by field on their
 * digits, and an input that fails a check gives an empty text rather than a partial one.
 */
#include "charts/KLineFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace zt {
namespace {

std::string format(const char* pattern, double v) {
    char buf[512];
    std::snprintf(buf, sizeof buf, pattern, v);
    return buf;
}

std::string formatInt(const char* pattern, long long v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, pattern, v);
    return buf;
}

// The empty string counts as not all digits, so every time check below rejects it.
bool allDigits(const std::string& s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return !s.empty();
}

// Reads `len` characters from `at` with atoi. Callers check allDigits first, so the field always
// parses.
int number(const std::string& s, size_t at, size_t len) { return std::atoi(s.substr(at, len).c_str()); }

// yyMMddHHmm with every field in range.
bool isMinuteBarTime(const std::string& t) {
    // The year digits are not checked, and a day up to 31 passes in any month.
    if (t.size() != 10 || !allDigits(t)) return false;
    int mo = number(t, 2, 2), d = number(t, 4, 2), h = number(t, 6, 2), mi = number(t, 8, 2);
    return mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && h < 24 && mi < 60;
}

}  // namespace

int comparePricesAsShown(double price, double previous) {
    // Hundredths as whole numbers; beyond 10^15 a double has no hundredths left to round.
    auto cents = [](double v) { return std::fabs(v) < 1e15 ? static_cast<double>(std::llround(v * 100)) : v; };
    if (!std::isfinite(price) || !std::isfinite(previous)) return 0;
    const double a = cents(price), b = cents(previous);
    return a > b ? 1 : a < b ? -1 : 0;
}

double changeRatio(double price, double previous) {
    // For example, 10.50 from 10.00 gives 0.05, while 10.001 from 10.00 gives 0 because both show
    // as 10.00.
    if (previous == 0 || comparePricesAsShown(price, previous) == 0) return 0;
    return (price - previous) / previous;
}

float readFloat(const std::string& text) {
    float v = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars rejects a leading '+' or whitespace; strtof accepts them, and gives 0 when the
    // text has no number at all.
    if (error == std::errc()) return v;
    return std::strtof(text.c_str(), nullptr);
}

std::string priceText(uint32_t thousandths) {
    // "%.3f" of thousandths / 1000, without the formatter: whole yuan, a point, three digits.
    char buf[16];
    // 12345 gives "12" here, then ".345". The value 5 gives "0.005". The largest uint32 needs 7
    // whole digits plus 4 characters, which fits in 16.
    auto [end, error] = std::to_chars(buf, buf + sizeof buf, thousandths / 1000);
    const uint32_t frac = thousandths % 1000;
    end[0] = '.';
    end[1] = static_cast<char>('0' + frac / 100);
    end[2] = static_cast<char>('0' + frac / 10 % 10);
    end[3] = static_cast<char>('0' + frac % 10);
    return std::string(buf, end + 4);
}

std::string decimalText(uint64_t v) {
    char buf[24];
    auto [end, error] = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, end);
}

int64_t truncToInt64(double v) {
    if (std::isnan(v)) return 0;
    // 2^63 and beyond cannot be cast to int64_t (the conversion is undefined), so they saturate
    // here instead.
    if (v >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    if (v <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

std::string getPriceFormatString(double thousandths) { return format("%.3f", thousandths / 1000); }
std::string getKLinePriceString(double yuan) { return format("%.2f", yuan); }
std::string getFivePriceString(double thousandths) { return format("%.2f", thousandths / 1000); }
std::string getRatio(double ratio) { return format("%.2f%%", ratio * 100); }

std::string getFiveAmountString(double shares) {
    // 64-bit: a level of 2^31 shares or more must not wrap into a negative count.
    int64_t k = truncToInt64(shares);
    // For example, 2,500,000 gives "2万" and 5,000 gives "50". The division truncates toward zero.
    if (shares > 1000000) return formatInt("%lld万", static_cast<long long>(k / 1000000));
    return formatInt("%lld", static_cast<long long>(k / 100));
}

std::string getVolumeString(double v) {
    // For example, 123,456 gives "12.3万" and 250,000,000 gives "2.5亿".
    if (v > 10000000) return format("%0.1f亿", v / 100000000);
    if (v > 10000) return format("%0.1f万", v / 10000);
    return formatInt("%lld", static_cast<long long>(truncToInt64(v)));
}

std::string getVolume(double v) {
    if (v > 1000000000) return format("%0.1f亿", v / 10000000000.0);
    if (v > 1000000) return format("%0.1f万", v / 1000000);
    // For example, 5,000,000 gives "5.0万" and 550 gives "5".
    return formatInt("%lld", static_cast<long long>(truncToInt64(v) / 100));
}

std::string getDateFormatString(const std::string& t) {
    if (t.size() == 8) {
        // Read as year, minutes, day: the month digits pass through the minute field.
        if (!allDigits(t) || number(t, 4, 2) > 59 || number(t, 6, 2) < 1 || number(t, 6, 2) > 31) return "";
        return t.substr(0, 4) + "/" + t.substr(4, 2);
    }
    if (!isMinuteBarTime(t)) return "";
    // Digits 2 to 5 of yyMMddHHmm, that is month then day.
    return t.substr(2, 2) + "/" + t.substr(4, 2);
}

std::string getDateFormatMMDD(const std::string& t) {
    if (t.size() == 8) {
        if (!allDigits(t)) return "";
        int mo = number(t, 4, 2), d = number(t, 6, 2);
        if (mo < 1 || mo > 12 || d < 1 || d > 31) return "";
        return t.substr(0, 4) + "-" + t.substr(4, 2) + "-" + t.substr(6, 2);
    }
    if (!isMinuteBarTime(t)) return "";
    // Digits 4 to 9 of yyMMddHHmm: day, then hour and minute.
    return t.substr(4, 2) + "/" + t.substr(6, 2) + ":" + t.substr(8, 2);
}

std::string getTapTime(const std::string& t) {
    if (!allDigits(t)) return "";
    switch (t.size()) {
    case 6:
        if (number(t, 0, 2) > 23 || number(t, 2, 2) > 59 || number(t, 4, 2) > 59) return "";
        return t.substr(0, 2) + ":" + t.substr(2, 2);
    case 5:
        if (number(t, 1, 2) > 59 || number(t, 3, 2) > 59) return "";
        // The single leading digit is not range-checked; only the two pairs after it are.
        return t.substr(0, 1) + ":" + t.substr(1, 2);
    case 4:
        if (number(t, 0, 2) > 59 || number(t, 2, 2) > 59) return "";
        return t.substr(0, 2) + ":" + t.substr(2, 2);
    case 3:
        if (number(t, 1, 2) > 59) return "";
        // Three digits are one minute digit and two second digits, padded to "0m:ss".
        return "0" + t.substr(0, 1) + ":" + t.substr(1, 2);
    default:
        return "";
    }
}

}  // namespace zt
