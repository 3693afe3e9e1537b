/*
 * Table-driven checks of DataFormat::getDataByFormat, which turns an optional text and an integer
 * format code into an optional display string. Each test hands its cases to expectFormats, which
 * compares every result and reports the failing input and code. One test first sets ICU's default
 * locale for the grouped-integer code.
 */
#include "services/DataFormat.h"

#include <gtest/gtest.h>

#include <unicode/uloc.h>

using namespace zt;

namespace {

struct FormatCase {
    std::optional<std::string> value;
    std::int32_t code;
    std::optional<std::string> expected;
};

void expectFormats(const std::vector<FormatCase>& cases) {
    for (const auto& c : cases)
        EXPECT_EQ(DataFormat::getDataByFormat(c.value, c.code), c.expected)
            << c.value.value_or("(none)") << " with code " << c.code;
}

}  // namespace

TEST(DataFormat, NoValueAndEmptyText) {
    // Absent and empty text both give an empty string, for every code tried here.
    expectFormats({
        {std::nullopt, 9, ""},
        {std::nullopt, 16, ""},
        {"", 9, ""},
        {"", 16, ""},
        {"", 1, ""},
    });
}

TEST(DataFormat, NumberCodes) {
    // Code 1 scales by 100 and saturates at the 32-bit maximum, so 1e30 gives 2147483647%. Code 9
    // divides by 1000, so 12340 gives 12.34. Code 15 divides by 100 and switches to 万 above 10000:
    // 1000100 becomes 10001, shown as 1.00万. Code 6 reads a leading number and ignores trailing
    // text, and text with no number reads as 0.
    expectFormats({
        {"0.125", 1, "13%"},
        {"-0.5", 1, "-49%"},
        {"1e30", 1, "2147483647%"},
        {"0.1234", 2, "12.3%"},
        {"0.1234", 3, "12.34%"},
        {"12.34", 5, "12.3"},
        {"12.345abc", 6, "12.35"},
        {"abc", 6, "0.00"},
        {"12.25", 8, "12.2"},
        {"-3", 8, "-3.0"},
        {"12340", 9, "12.34"},
        {"12340", 10, "12340"},
        {"5000000", 13, "0.05亿"},
        {"1000000", 13, "100.00万"},
        {"10000", 13, "10000.00"},
        {"1000000", 15, "10000.00"},
        {"1000100", 15, "1.00万"},
    });
}

TEST(DataFormat, IntegerInTheLocaleDecimalStyle) {
    UErrorCode status = U_ZERO_ERROR;
    // uloc_setDefault changes the process-wide default, so later tests in the same run also see
    // this locale.
    uloc_setDefault("zh_CN", &status);
    ASSERT_TRUE(U_SUCCESS(status));
    expectFormats({{"1234567", 7, "1,234,567"}, {"-42.9", 7, "-42"}});
}

TEST(DataFormat, DateAndTimeCodes) {
    expectFormats({
        {"20260302", 14, "2026/03"},
        {"20267002", 14, std::nullopt},
        {"2026030", 14, std::nullopt},
        {"93000", 16, "9:30"},
        {"143000", 16, "14:30"},
        {"0930", 16, "09:30"},
        {"930", 16, "09:30"},
        {"250000", 16, std::nullopt},
        {"12", 16, std::nullopt},
        {"20260302", 17, "2026-03-02"},
        {"20260231", 17, std::nullopt},
        {"2026-03-02", 17, std::nullopt},
        {"143005", 18, "14:30:05"},
        {"93005", 18, "9:30:05"},
        {"9300", 18, std::nullopt},
    });
}

TEST(DataFormat, OtherCodesReturnTheText) {
    expectFormats({{"5", 4, "5"}, {"5", 0, "5"}, {"5", 11, "5"}, {"5", 12, "5"}, {"5", -1, "5"}, {"5", 19, "5"}});
}
