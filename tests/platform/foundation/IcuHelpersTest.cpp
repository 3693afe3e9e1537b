/*
 * Exercises the locale-aware helpers. Regular expressions either match the whole text or find a
 * piece of it. Dates are formatted and strictly parsed in a named time zone, numbers are formatted
 * per locale, and text is split into the pieces between allowed line breaks. Each test runs a
 * table of cases through one loop, checking both directions where there are two. Failures come
 * back as false, empty optionals or empty strings, with an Error for a pattern that does not
 * compile.
 */
#include "foundation/DateFormat.h"
#include "foundation/LineBreaks.h"
#include "foundation/NumberFormat.h"
#include "foundation/TextMatch.h"

#include <gtest/gtest.h>

using namespace zt;
using namespace std::chrono;

TEST(TextMatch, WholeTextMatchVersusPartialFind) {
    // Each pattern is tried twice against the text: whole must span all of it, while partial may
    // match any part.
    struct Case {
        const char* pattern;
        const char* text;
        bool whole;
        bool partial;
    };
    const Case cases[] = {
        {R"(^[1][3-9]\d{9})", "13912345678", true, true},
        {R"(^[1][3-9]\d{9})", "12912345678", false, false},
        {R"(^[1][3-9]\d{9})", "139123456789", false, true},  // twelve digits: only a partial match
        {"^[0-9]+$", "", false, false},
        {"[0-9]+", "abc123", false, true},
        {R"([A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,4})", "li@example.com", true, true},
        {R"([A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,4})", " li@example.com", false, true},
        {R"(\p{Han}+)", "行情", true, true},
    };
    for (const auto& c : cases) {
        // The email pattern has no anchors, so a leading space spoils only the whole-text match;
        // an empty text fails both because + needs at least one digit.
        EXPECT_EQ(regexMatches(c.pattern, c.text), c.whole) << c.pattern << " / " << c.text;
        EXPECT_EQ(regexFind(c.pattern, c.text), c.partial) << c.pattern << " / " << c.text;
    }
}

TEST(TextMatch, InvalidPatternMatchesNothingAndIsReported) {
    Error error;
    // A pattern that does not compile matches nothing rather than throwing, and it fills in the
    // error.
    EXPECT_FALSE(regexMatches("([a-z", "a", &error));
    EXPECT_EQ(error.domain(), kRegexErrorDomain);
    EXPECT_FALSE(error.message().empty());
}

namespace {
// 2026-03-02 09:25:07 in Shanghai (UTC+8).
const WallTime kMorning = sys_days{2026y / March / 2} + 1h + 25min + 7s;
}  // namespace

TEST(DateFormat, PatternsBothWaysInAGivenZone) {
    struct Case {
        const char* pattern;
        const char* text;
        WallTime parsed;  // missing fields come from 1970-01-01 00:00 in the zone
    };
    // Shanghai is eight hours ahead of UTC, so local midnight is UTC midnight minus 8h. HHmmss
    // needs no subtraction: 09:25:07 local on the epoch day is 01:25:07 UTC on that same day.
    const Case cases[] = {
        {"yyyyMMdd", "20260302", sys_days{2026y / March / 2} - 8h},
        {"HHmmss", "092507", sys_days{1970y / January / 1} + 1h + 25min + 7s},
        {"MM-dd", "03-02", sys_days{1970y / March / 2} - 8h},
        {"yyyy-MM-dd HH:mm:ss", "2026-03-02 09:25:07", kMorning},
    };
    for (const auto& c : cases) {
        // Each pattern formats kMorning, then parses the text back to an instant whose unset
        // fields come from the epoch day.
        EXPECT_EQ(formatDate(kMorning, c.pattern, "Asia/Shanghai", "en_US_POSIX"), c.text);
        auto parsed = parseDate(c.text, c.pattern, "Asia/Shanghai", "en_US_POSIX");
        ASSERT_TRUE(parsed) << c.pattern;
        EXPECT_EQ(*parsed, c.parsed) << c.pattern;
    }
    // The zone decides the text.
    EXPECT_EQ(formatDate(kMorning, "HHmmss", "Europe/London"), "012507");
    EXPECT_EQ(formatDate(kMorning, "yyyyMMdd", "America/New_York"), "20260301");
}

TEST(DateFormat, ParsingIsStrict) {
    // Each pair is a text and the pattern it must fail to parse under.
    const std::pair<const char*, const char*> refused[] = {
        {"2016-03-01", "yyyy-MM-dd HH:mm:ss"},  // date alone for a date and time
        {"20261302", "yyyyMMdd"},               // month 13
        {"20260230", "yyyyMMdd"},               // 30 February
        {"256000", "HHmmss"},                   // hour 25
        {"03-02x", "MM-dd"},                    // trailing text
        {"", "MM-dd"},
    };
    for (const auto& [text, pattern] : refused)
        EXPECT_FALSE(parseDate(text, pattern, "Asia/Shanghai").has_value()) << text << " / " << pattern;
    // An unknown zone name gives no parse result and an empty formatted string, rather than
    // falling back to some other zone.
    EXPECT_FALSE(parseDate("20260302", "yyyyMMdd", "Not/AZone").has_value());
    EXPECT_EQ(formatDate(kMorning, "yyyyMMdd", "Not/AZone"), "");
}

TEST(DateFormat, DefaultZoneIsTheProcesses) {
    // Whatever the process's zone is, formatting and parsing in it agree.
    auto text = formatDate(kMorning, "yyyy-MM-dd HH:mm:ss");
    // Comparing with kMorning itself shows that the default zone is applied the same way in both
    // directions.
    EXPECT_EQ(parseDate(text, "yyyy-MM-dd HH:mm:ss"), kMorning);
}

TEST(NumberFormat, DecimalAndPercentStyles) {
    // The decimal style keeps at most three fraction digits here, so .891234 becomes .891. The
    // grouping and decimal marks follow the locale, with dot and comma swapped for de_DE.
    EXPECT_EQ(formatDecimal(1234567.891234, "en_US"), "1,234,567.891");
    EXPECT_EQ(formatDecimal(-0.5, "en_US"), "-0.5");
    EXPECT_EQ(formatDecimal(1000, "zh_CN"), "1,000");
    EXPECT_EQ(formatDecimal(1234.5, "de_DE"), "1.234,5");
    // Percent multiplies by 100 and shows no fraction digits in these locales, so 0.1234 gives
    // 12%.
    EXPECT_EQ(formatPercent(0.1234, "en_US"), "12%");
    EXPECT_EQ(formatPercent(-0.05, "zh_CN"), "-5%");
}

// Where a line may break: between ideographs and after spaces, never before a closing mark nor
// after an opening one; the pieces give the text back.
TEST(LineBreaks, PiecesKeepMarksWithTheirWordsAndGiveTheTextBack) {
    using Pieces = std::vector<std::string>;
    // Each expected list holds the pieces in order.
    const struct {
        const char* text;
        Pieces pieces;
    } cases[] = {
        {"为主，投资", {"为", "主，", "投", "资"}},
        {"密码（3~12位）。", {"密", "码", "（3~12", "位）。"}},
        {"跌0.38%。天成", {"跌", "0.38%。", "天", "成"}},
        {"ab cd  ef", {"ab ", "cd  ", "ef"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        const Pieces pieces = lineBreakPieces(c.text);
        EXPECT_EQ(pieces, c.pieces) << c.text;
        std::string joined;
        // Joining checks that no byte is lost or added at a break, including the spaces kept at
        // the end of a piece.
        for (const auto& piece : pieces) joined += piece;
        EXPECT_EQ(joined, c.text);
    }
}

TEST(LineBreaks, ABrokenByteComesBackAsTheReplacementCharacter) {
    // The bad byte is not dropped but becomes the replacement character as a piece of its own, so
    // here the joined pieces do not give back the input.
    EXPECT_EQ(lineBreakPieces("\xff好"), (std::vector<std::string>{"\xEF\xBF\xBD", "好"}));
}
