/*
 * Pins how integerValue and doubleValue read numbers out of text and JSON values. Leading
 * whitespace and a sign are accepted, the longest numeric prefix is used, anything unreadable
 * gives zero, and integers clamp to the int64 range instead of overflowing. For JSON values,
 * numbers and numeric strings convert, booleans give one or zero, and null, arrays, objects and
 * other strings give zero.
 */
#include "foundation/NumberValue.h"

#include <gtest/gtest.h>

#include <limits>

using namespace zt;

namespace {
constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
}  // namespace

TEST(NumberValue, IntegerOfText) {
    // Integer reading stops at the first non-digit, so 12.9 and 1e3 keep only their whole-number
    // prefix, and -0.9 stops at the dot, leaving -0, which is 0. A sign followed by a space, or a
    // hex prefix, reads as 0.
    const std::pair<const char*, std::int64_t> cases[] = {
        {"12", 12},
        {"  -3", -3},
        {"+7", 7},
        {"\t42abc", 42},
        {"12.9", 12},
        {"-0.9", 0},
        {"1e3", 1},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"- 5", 0},
        {"0x10", 0},
        {"9223372036854775807", kMax},
        {"9223372036854775808", kMax},
        {"123456789012345678901234567890", kMax},
        {"-9223372036854775808", kMin},
        {"-99999999999999999999", kMin},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(integerValue(text), expected) << text;
}

TEST(NumberValue, DoubleOfText) {
    // An exponent is taken only when digits follow it, so 7e gives 7. nan, inf and hex floats give
    // 0, and 1e-400, which underflows, gives 0 too.
    const std::pair<const char*, double> cases[] = {
        {"12.5", 12.5}, {" -0.25x", -0.25}, {"+3", 3},     {".5", 0.5},  {"1e3", 1000},
        {"2E-2", 0.02}, {"7e", 7},          {"abc", 0},    {"", 0},      {"-", 0},
        {"nan", 0},     {"inf", 0},         {"0x1p3", 0},  {".", 0},     {"1e-400", 0},
    };
    for (const auto& [text, expected] : cases) EXPECT_DOUBLE_EQ(doubleValue(text), expected) << text;
    // Overflow is not clamped the way integers are; it gives infinity with the matching sign.
    EXPECT_EQ(doubleValue("1e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(doubleValue("-1e400"), -std::numeric_limits<double>::infinity());
}

TEST(NumberValue, IntegerAndDoubleOfJsonValues) {
    struct Case {
        Value value;
        std::int64_t integer;
        double real;
    };
    // The integer of a double is truncated toward zero, so -4.75 gives -4. Out-of-range values
    // clamp: the largest uint64 and 1e30 give kMax, and -1e30 gives kMin. 4294967296 checks a
    // value just past 32 bits.
    const Case cases[] = {
        {Value(0), 0, 0},
        {Value("0"), 0, 0},
        {Value(12), 12, 12},
        {Value("12"), 12, 12},
        {Value(-4.75), -4, -4.75},
        {Value("-4.75"), -4, -4.75},
        {Value(true), 1, 1},
        {Value(false), 0, 0},
        {Value(nullptr), 0, 0},
        {Value::array({1}), 0, 0},
        {Value::object(), 0, 0},
        {Value("twelve"), 0, 0},
        {Value(std::numeric_limits<std::uint64_t>::max()), kMax, 18446744073709551615.0},
        {Value(1e30), kMax, 1e30},
        {Value(-1e30), kMin, -1e30},
        {Value::parse("4294967296"), 4294967296LL, 4294967296.0},
    };
    for (const auto& c : cases) {
        // dump() prints the value's JSON form, naming the failing case.
        EXPECT_EQ(integerValue(c.value), c.integer) << c.value.dump();
        EXPECT_DOUBLE_EQ(doubleValue(c.value), c.real) << c.value.dump();
    }
}
