/*
 * Calls the date, string, dictionary and formatting helpers with fixed inputs and compares exact
 * results. Expected dates come from the local helper, which parses with the same library and time
 * zone as the code under test, so both sides of each comparison agree. Relative-day and calendar
 * checks pin "now" with a TestClock, and their expected values hold only for that clock time.
 * Validator and JSON cases run from tables, and each case adds its input to the failure message.
 */
#include "ui/DateUtility.h"
#include "ui/DictionaryUtility.h"
#include "ui/NumberFormatter.h"
#include "ui/StringAttribute.h"
#include "services/StringUtility.h"

#include "foundation/DateFormat.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

// Builds a local WallTime from a fixed "yyyy-MM-dd HH:mm:ss" text. A text the parser refuses fails
// the calling test through EXPECT_TRUE, but a default WallTime is still returned so the comparison
// that follows can run.
WallTime local(const char* text) {
    auto date = parseDate(text, "yyyy-MM-dd HH:mm:ss");
    EXPECT_TRUE(date) << text;
    return date.value_or(WallTime{});
}

TEST(DateUtilityTest, ParsingAndFormatting) {
    auto date = dateFromString("2016-03-01 09:30:00");
    ASSERT_TRUE(date);
    EXPECT_EQ(*date, local("2016-03-01 09:30:00"));
    EXPECT_EQ(stringFromDate(*date), "2016-03-01 09:30:00");
    EXPECT_EQ(stringMMddFromDate(*date), "03-01");
    EXPECT_EQ(stringFromDate(*date, dayFormatString2()), "20160301");
    EXPECT_EQ(stringFromDate(*date, dayFormatString3()), "2016.03.01");

    // Each text fails for a different reason: no time, no seconds, month 13, empty, or a leading
    // extra character. Together they show that the whole text must match and that field ranges are
    // checked.
    const char* refused[] = {"2016-03-01", "2016-03-01 09:30", "2016-13-01 09:30:00", "", "x2016-03-01 09:30:00"};
    for (auto text : refused) EXPECT_FALSE(dateFromString(text)) << text;

    // A day-only text becomes local midnight of that day. A text that also carries a time is
    // refused.
    EXPECT_EQ(dateFromDayString("2016-03-01"), local("2016-03-01 00:00:00"));
    EXPECT_FALSE(dateFromDayString("2016-03-01 09:30:00"));
    EXPECT_EQ(dateFromString("20160301", dayFormatString2()), local("2016-03-01 00:00:00"));
    // The text is read as UK time. In July the UK is one hour ahead of UTC, so 12:00 there equals
    // 11:00 UTC.
    EXPECT_EQ(dateFromUKString("2016-07-01 12:00", shortdbFormatString()), parseDate("2016-07-01 11:00", "yyyy-MM-dd HH:mm", "UTC"));
}

TEST(DateUtilityTest, RelativeDaysOnTheTestClock) {
    // The clock is fixed at 00:10 on 2016-03-02. daysAgo counts whole 24-hour periods, so 23:50
    // the day before is 0. daysAgoAgainstMidnight counts midnights crossed, so the same time is 1.
    // For 2016-02-27 18:00 the elapsed time is 3 days 6h10m, giving 3, while the midnights crossed
    // are Feb 28, Feb 29 (2016 is a leap year), Mar 1 and Mar 2, giving 4.
    TestClock clock(local("2016-03-02 00:10:00"));
    struct Case {
        const char* date;
        long daysAgo, daysAgoAgainstMidnight;
        const char* text, *textNotAgainstMidnight;
    } cases[] = {
        {"2016-03-02 00:05:00", 0, 0, "00:05", "00:05"},
        {"2016-03-01 23:50:00", 0, 1, "1天前", "23:50"},
        {"2016-03-01 00:10:00", 1, 1, "1天前", "1天前"},
        {"2016-02-27 18:00:00", 3, 4, "4天前", "3天前"},
        {"2016-02-28 18:00:00", 2, 3, "3天前", "2天前"},
    };
    // The text columns follow the counts: stringDaysAgo uses the against-midnight count, and the
    // false flag uses the plain count. A count of zero shows the time as HH:mm instead of the day
    // text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        auto date = local(c.date);
        EXPECT_EQ(daysAgo(date), c.daysAgo);
        EXPECT_EQ(daysAgoAgainstMidnight(date), c.daysAgoAgainstMidnight);
        EXPECT_EQ(stringDaysAgo(date), c.text);
        EXPECT_EQ(stringDaysAgoAgainstMidnight(date, false), c.textNotAgainstMidnight);
    }
    // Three days back at 18:00 counts 3 at any time of today.
    clock.advance(std::chrono::hours(23) + std::chrono::minutes(49));
    // The clock is now at 23:59 on 2016-03-02. Elapsed time has grown by almost a day, but the
    // midnights crossed since Feb 28 18:00 are still Feb 29, Mar 1 and Mar 2, so the count stays
    // 3.
    EXPECT_EQ(daysAgoAgainstMidnight(local("2016-02-28 18:00:00")), 3);
}

TEST(DateUtilityTest, CalendarHelpers) {
    TestClock clock(local("2016-03-02 15:00:00"));  // a Wednesday
    auto wednesday = local("2016-03-02 10:20:30");
    // Weekdays are numbered from Sunday as 1. 2016-02-28 was a Sunday, so beginningOfWeek goes
    // back to that Sunday's midnight.
    EXPECT_EQ(weekday(wednesday), 4);
    EXPECT_EQ(weekday(local("2016-02-28 23:00:00")), 1);
    EXPECT_EQ(beginningOfDay(wednesday), local("2016-03-02 00:00:00"));
    EXPECT_EQ(beginningOfWeek(wednesday), local("2016-02-28 00:00:00"));
    // The hour and minute of the argument are kept and its seconds are dropped (59 becomes 00).
    // The date is replaced by today's date from the clock.
    EXPECT_EQ(newDateTimeIgnoringDate(local("2010-05-05 08:07:59")), local("2016-03-02 08:07:00"));
    // The millisecond text is cut to whole seconds, so the trailing 999 ms is dropped, not
    // rounded.
    EXPECT_EQ(convertEpochMSTimeToDate("1456884000999"), WallTime(std::chrono::seconds(1456884000)));
    // Hour 00 becomes 12 AM and hour 12 stays 12 PM. Other afternoon hours are reduced by 12 and
    // zero-padded, so 21 becomes 09.
    EXPECT_EQ(time12FromTime24("00:30"), "12:30 AM");
    EXPECT_EQ(time12FromTime24("12:05"), "12:05 PM");
    EXPECT_EQ(time12FromTime24("21:45"), "09:45 PM");
    EXPECT_EQ(time24FromDate(WallTime(std::chrono::hours(13)), "UTC"), "13:00");
    // A time on the clock's day shows as h:mm without a leading zero, and the true flag prefixes
    // "at ". A date in an earlier year shows as month, day and year.
    EXPECT_EQ(stringForDisplayFromDate(local("2016-03-02 09:05:00")), "9:05 AM");
    EXPECT_EQ(stringForDisplayFromDate(local("2016-03-02 09:05:00"), true), "at 9:05 AM");
    EXPECT_EQ(stringForDisplayFromDate(local("2015-06-01 09:05:00")), "Jun 1, 2015");
}

TEST(StringUtilityTest, Md5IsLowerCaseHex) {
    struct Case {
        std::string text, digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {std::string("abc\0def", 7), "900150983cd24fb0d6963f7d28e17f72"},  // up to the first zero byte
        {"中文", "a7bac2239fcdcb3a067903d8077c4a07"},
    };
    // The embedded-zero case expects the same digest as "abc", so the string's length past the
    // zero byte is ignored.
    for (const auto& c : cases) EXPECT_EQ(MD5(c.text), c.digest);
}

TEST(StringUtilityTest, Validators) {
    struct Case {
        // Every validator takes a string_view, so different validators fit in one table. The name
        // field only labels failures.
        bool (*validator)(std::string_view);
        const char* name;
        const char* text;
        bool valid;
    } cases[] = {
        {isValidMobile, "mobile", "13812345678", true},
        {isValidMobile, "mobile", "19912345678", true},
        {isValidMobile, "mobile", "12812345678", false},
        {isValidMobile, "mobile", "138123456789", false},
        {isValidMobile, "mobile", "1381234567", false},
        {isValidMobile, "mobile", "13８12345678", false},  // a full-width digit
        {isValidMobile, "mobile", " 13812345678", false},
        {isValidEmail, "email", "a.b+c@example.com", true},
        {isValidEmail, "email", "a@b.co", true},
        {isValidEmail, "email", "a@b.c", false},
        {isValidEmail, "email", "a@b.comxyz", false},
        {isValidEmail, "email", "@b.com", false},
        {isNumber, "number", "0123", true},
        {isNumber, "number", "", false},
        {isNumber, "number", "12a", false},
        {isNumber, "number", "１２", false},
        {isCharacters, "characters", "abcXYZ", true},
        {isCharacters, "characters", "a(b)|c", true},
        {isCharacters, "characters", "ab1", false},
        {isCharacters, "characters", "", false},
        {isPositiveDecimal, "decimal", "12.5", true},
        {isPositiveDecimal, "decimal", "12.", true},
        {isPositiveDecimal, "decimal", "0.05", true},
        {isPositiveDecimal, "decimal", "0.00", true},
        {isPositiveDecimal, "decimal", ".0", true},
        {isPositiveDecimal, "decimal", "0", true},
        {isPositiveDecimal, "decimal", "012.5", false},
        {isPositiveDecimal, "decimal", "-1.5", false},
        {isPositiveDecimal, "decimal", "1.2.3", false},
        {isValidIP, "ip", "192.168.1.10", true},
        {isValidIP, "ip", "0.0.0.0", true},
        {isValidIP, "ip", "255.255.255.255", true},
        {isValidIP, "ip", "256.1.1.1", false},
        {isValidIP, "ip", "192.168.1", false},
        {isValidIP, "ip", "192.168.1.10.", false},
        {isValidIP, "ip", "１92.168.1.10", false},
    };
    // The cases mark the limits of what each validator accepts. For example, a leading zero is
    // allowed in a decimal only as the whole integer part ("0", "0.05" but not "012.5").
    // Full-width digits, surrounding spaces and a trailing dot are all refused.
    for (const auto& c : cases) EXPECT_EQ(c.validator(c.text), c.valid) << c.name << " \"" << c.text << "\"";
}

TEST(StringUtilityTest, JsonAndContainment) {
    auto object = jsonStringToDictionary("{\"a\":1,\"b\":[\"x\",null]}");
    ASSERT_TRUE(object);
    EXPECT_EQ((*object)["b"][0], "x");
    auto array = jsonStringToDictionary("[1,2]");
    ASSERT_TRUE(array);
    EXPECT_TRUE(array->is_array());
    // Only objects and arrays count as JSON documents here. A bare number or string is refused by
    // both readers, as are empty and truncated texts.
    const char* notJson[] = {"", "{", "abc", "{\"a\":}", "12", "\"text\""};
    for (auto text : notJson) {
        EXPECT_FALSE(jsonStringToData(text)) << text;
        EXPECT_FALSE(jsonStringToDictionary(text)) << text;
    }
    // Keys come out sorted (list, n, token) with no spaces, so the expected text is exact.
    // Non-ASCII text is written as is, not escaped.
    EXPECT_EQ(dataToJsonString(Value{{"token", "t"}, {"n", 1}, {"list", {1, 2}}}), "{\"list\":[1,2],\"n\":1,\"token\":\"t\"}");
    EXPECT_EQ(dataToJsonString(Value{{"名", "值"}}), "{\"名\":\"值\"}");
    EXPECT_FALSE(dataToJsonString(Value(std::string("\xff\xfe"))));
    EXPECT_TRUE(isContain("上证指数", "指数"));
    EXPECT_FALSE(isContain("abc", "abd"));
    // An empty needle is contained in any text.
    EXPECT_TRUE(isContain("abc", ""));
}

TEST(DictionaryUtilityTest, NullSafeReads) {
    Value dictionary{{"name", "x"}, {"none", nullptr}, {"zero", 0}, {"empty", ""}};
    struct Case {
        const char* key;
        std::optional<Value> expected;
    } cases[] = {
        {"name", Value("x")}, {"none", std::nullopt}, {"missing", std::nullopt}, {"zero", Value(0)}, {"empty", Value("")},
    };
    // JSON null and missing keys both give nullopt. Falsy values such as 0 and "" are still
    // returned.
    for (const auto& c : cases) EXPECT_EQ(objectForKeyNotNull(dictionary, c.key), c.expected) << c.key;
    // A value that is not an object gives nullopt for any key, with no exception.
    EXPECT_FALSE(objectForKeyNotNull(Value::array({1}), "name"));
}

TEST(FormatterTest, NumbersAndColouredText) {
    // Only the digits and the percent sign are checked, not the exact formatted text.
    EXPECT_NE(percentStyleNumberString(0.25).find("25"), std::string::npos);
    EXPECT_NE(percentStyleNumberString(0.25).find("%"), std::string::npos);
    EXPECT_NE(decimalStyleNumberString(1234.5678).find("234"), std::string::npos);
    // The range is start and length in bytes. The two CJK characters take 6 bytes in UTF-8 and the
    // space takes 1, so byte 7 starts "+1.5%", which is 5 bytes long.
    auto text = attribute("涨幅 +1.5%", Color::red(), {7, 5});
    ASSERT_EQ(text.runs().size(), 1u);
    EXPECT_EQ(text.runs()[0].start, 7u);
    EXPECT_EQ(text.runs()[0].length, 5u);
    EXPECT_EQ(text.runs()[0].attributes.color, Color::red());
}

}  // namespace
}  // namespace zt
