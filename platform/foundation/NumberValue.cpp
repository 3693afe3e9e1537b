/*
 * Reads the leading number of a text by hand for integers and with std::from_chars for reals, and
 * maps each JSON value kind onto those two readers. Integers saturate at the 64-bit limits; reals
 * that overflow become a signed infinity.
 */
#include "NumberValue.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace zt {

namespace {

constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
constexpr auto kMin = std::numeric_limits<std::int64_t>::min();

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view skipSpace(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    return text.substr(i);
}

// NaN gives 0. Both literals are exactly ±2^63 as doubles, so anything at or beyond them
// saturates. Values in between are truncated towards zero, so -3.9 gives -3.
std::int64_t clamped(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 9223372036854775807.0) return kMax;
    if (value <= -9223372036854775808.0) return kMin;
    return static_cast<std::int64_t>(value);
}

}  // namespace

std::int64_t integerValue(std::string_view text) {
    text = skipSpace(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    // Accumulated as a negative number, so the 64-bit minimum needs no special case.
    std::int64_t value = 0;
    bool overflow = false;
    for (char c : text) {
        if (!isDigit(c)) break;
        int digit = c - '0';
        // Division rounds towards zero, giving the smallest value that still takes this digit.
        // With digit 8 the bound is -922337203685477580, and that times 10 minus 8 is exactly
        // kMin. After an overflow, later digits are read but ignored.
        if (value < (kMin + digit) / 10) overflow = true;
        if (!overflow) value = value * 10 - digit;
    }
    if (overflow) return negative ? kMin : kMax;
    if (negative) return value;
    // A positive "9223372036854775808" reaches kMin without overflow, and its negation does not
    // fit, so it clamps to the maximum.
    return value == kMin ? kMax : -value;
}

double doubleValue(std::string_view text) {
    text = skipSpace(text);
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    // Only the decimal form: no "inf", "nan" or hexadecimal.
    std::size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
    // Needs a digit, or a point followed by a digit, right after the optional minus; otherwise
    // there is no number and the result is 0.
    if (i >= text.size() || !(isDigit(text[i]) || (text[i] == '.' && i + 1 < text.size() && isDigit(text[i + 1]))))
        return 0;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // Too large keeps its sign as infinity; too small is 0.
        bool negative = text[0] == '-';
        std::size_t e = text.find_first_of("eE");
        bool tiny = e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-';
        if (tiny) return negative ? -0.0 : 0.0;
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    return error == std::errc() ? value : 0;
}

std::int64_t integerValue(const Value& value) {
    switch (value.type()) {
    case Value::value_t::number_integer: return value.get<std::int64_t>();
    case Value::value_t::number_unsigned: {
        auto u = value.get<std::uint64_t>();
        // Unsigned values above the signed maximum saturate instead of wrapping.
        return u > static_cast<std::uint64_t>(kMax) ? kMax : static_cast<std::int64_t>(u);
    }
    case Value::value_t::number_float: return clamped(value.get<double>());
    case Value::value_t::boolean: return value.get<bool>() ? 1 : 0;
    case Value::value_t::string: return integerValue(value.get_ref<const std::string&>());
    default: return 0;
    }
}

double doubleValue(const Value& value) {
    switch (value.type()) {
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned:
    case Value::value_t::number_float: return value.get<double>();
    case Value::value_t::boolean: return value.get<bool>() ? 1 : 0;
    case Value::value_t::string: return doubleValue(value.get_ref<const std::string&>());
    default: return 0;
    }
}

}  // namespace zt
