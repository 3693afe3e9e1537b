// The game's trade records replayed over a round's bars: the capital they make, the records that
// are refused, and which claimed results match.
#include "services/OrvantisReplay.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace zt::server {
namespace {

constexpr double kMoney = 500000;

// Twenty bars at 10.000, then 11, 12, 9, 10 and 15 yuan (the last).
std::vector<OrvantisBar> bars() {
    std::vector<OrvantisBar> bars;
    for (uint32_t i = 0; i < 20; ++i) bars.push_back({1000 + i, 10000});
    for (uint32_t close : {11000u, 12000u, 9000u, 10000u, 15000u}) bars.push_back({1000 + static_cast<uint32_t>(bars.size()), close});
    return bars;
}

std::string at(int bar, const char* kind) { return std::to_string(1000 + bar) + kind; }

TEST(OrvantisReplay, TheCapitalFollowsTheClosesFromThePositionsOpeningClose) {
    // A buy pressed on bar 20 opens at bar 19's close; a sell pressed on bar 22 closes at bar 21's.
    auto replay = replayOrvantis(bars(), at(20, "_B|") + at(22, "_S|"), kMoney);
    ASSERT_TRUE(replay);
    EXPECT_DOUBLE_EQ(replay->capital[19], kMoney);
    EXPECT_DOUBLE_EQ(replay->capital[20], kMoney * 1.1);
    EXPECT_DOUBLE_EQ(replay->capital[21], kMoney * 1.2);
    EXPECT_DOUBLE_EQ(replay->capital[22], kMoney * 1.2);
    EXPECT_DOUBLE_EQ(replay->capital[24], kMoney * 1.2);
    EXPECT_FALSE(replay->holding);
    EXPECT_EQ(replay->lastNamed, 22u);

    // A second position opens from the capital the first left.
    auto twice = replayOrvantis(bars(), at(20, "_B|") + at(22, "_S|") + at(23, "_B|"), kMoney);
    ASSERT_TRUE(twice);
    EXPECT_DOUBLE_EQ(twice->capital[23], kMoney * 1.2 * (10.0 / 9));
    EXPECT_DOUBLE_EQ(twice->capital[24], kMoney * 1.2 * (15.0 / 9));
    EXPECT_TRUE(twice->holding);
}

TEST(OrvantisReplay, RecordsTheApplicationNeverWritesAreRefused) {
    const std::string records[] = {
        at(19, "_B|"),                  // before the first bar a press can reveal
        at(24, "_B|"),                  // on the last bar a buy records nothing
        at(20, "_B|") + at(24, "_S|"),  // nor does a sell
        at(21, "_S|"),                  // a sell with nothing held
        at(20, "_B|") + at(21, "_B|"),  // two buys
        at(21, "_B|") + at(21, "_S|"),  // a sell on the buy's own bar
        at(22, "_B|") + at(21, "_S|"),  // out of order
        "99999_B|",                     // no bar of the file
        at(20, "_B"),                   // no closing bar
        at(20, "_X|"),
        "_B|",
        "+1020_B|",
        " 1020_B|",
        "1020__B|",
        "|",
    };
    for (const auto& op : records) EXPECT_FALSE(replayOrvantis(bars(), op, kMoney)) << op;
    EXPECT_TRUE(replayOrvantis(bars(), "", kMoney));
    // More entries than the file has bars is no record of a round on it.
    std::string flood;
    for (int i = 0; i < 30; ++i) flood += at(20, "_B|");
    EXPECT_FALSE(replayOrvantis(bars(), flood, kMoney));
}

TEST(OrvantisReplay, AFinalCommitMatchesTheRoundsEndWithinAYuan) {
    const auto held = *replayOrvantis(bars(), at(20, "_B|"), kMoney);
    struct Case {
        const char* what;
        double earn;
        bool accepted;
        double peak;
    } cases[] = {
        {"held through the last bar", kMoney * 0.5, true, kMoney * 1.5},
        {"sold on the last bar: the capital of the bar before", 0, true, kMoney * 1.2},
        {"within a yuan", kMoney * 0.5 + 0.9, true, kMoney * 1.5},
        {"more than a yuan off", kMoney * 0.5 + 1.5, false, 0},
        {"the peak is not the end", kMoney * 0.2, false, 0},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), false, 0},
        {"infinite", std::numeric_limits<double>::infinity(), false, 0},
    };
    for (const auto& c : cases) {
        auto result = finalResult(held, kMoney, c.earn);
        ASSERT_EQ(result.has_value(), c.accepted) << c.what;
        if (!result) continue;
        EXPECT_NEAR(result->earn, c.earn, 1) << c.what;
        EXPECT_DOUBLE_EQ(result->peak, c.peak) << c.what;
    }
    // With nothing held at the end the round ends where the last sell left it.
    const auto sold = *replayOrvantis(bars(), at(20, "_B|") + at(22, "_S|"), kMoney);
    EXPECT_TRUE(finalResult(sold, kMoney, kMoney * 0.2));
    EXPECT_FALSE(finalResult(sold, kMoney, kMoney * 0.5));
    EXPECT_TRUE(finalResult(*replayOrvantis(bars(), "", kMoney), kMoney, 0));
}

TEST(OrvantisReplay, AProgressCommitMatchesABarFromTheLastOneItsRecordNames) {
    const auto held = *replayOrvantis(bars(), at(20, "_B|"), kMoney);
    // Held from bar 20: any of its bars before the last; the peak up to the bar matched.
    auto fell = progressResult(held, kMoney, kMoney * -0.1);
    ASSERT_TRUE(fell);
    EXPECT_DOUBLE_EQ(fell->peak, kMoney * 1.2);
    EXPECT_FALSE(progressResult(held, kMoney, kMoney * 0.5)) << "the last bar ends the round: no progress there";
    EXPECT_FALSE(progressResult(held, kMoney, kMoney * 0.1 + 1.5));
    // After a sell the capital stands still; a value from before the sell is refused.
    const auto sold = *replayOrvantis(bars(), at(20, "_B|") + at(22, "_S|"), kMoney);
    EXPECT_TRUE(progressResult(sold, kMoney, kMoney * 0.2));
    EXPECT_FALSE(progressResult(sold, kMoney, kMoney * 0.1));
    EXPECT_TRUE(progressResult(*replayOrvantis(bars(), "", kMoney), kMoney, 0));
    EXPECT_FALSE(progressResult(*replayOrvantis(bars(), "", kMoney), kMoney, 5000));
}

}  // namespace
}  // namespace zt::server
