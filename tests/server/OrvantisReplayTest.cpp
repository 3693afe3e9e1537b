// The game's trade records replayed over a round's bars: the capital they make, the records that
// are refused, and which claimed results match.
#include "services/OrvantisReplay.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace zt::server {
namespace {

constexpr double kMoney = 500000;

// Bars at 10.000 up to the first a press can reveal (F), then 11, 12, 9, 10 and 15 yuan (the last).
constexpr int F = static_cast<int>(kFirstTradableBar);

std::vector<OrvantisBar> bars() {
    std::vector<OrvantisBar> bars;
    for (uint32_t i = 0; i < kFirstTradableBar; ++i) bars.push_back({1000 + i, 10000});
    for (uint32_t close : {11000u, 12000u, 9000u, 10000u, 15000u}) bars.push_back({1000 + static_cast<uint32_t>(bars.size()), close});
    return bars;
}

std::string at(int bar, const char* kind) { return std::to_string(1000 + bar) + kind; }

TEST(OrvantisReplay, TheCapitalFollowsTheClosesFromThePositionsOpeningClose) {
    // A buy pressed on bar F opens at the close of the bar before; a sell pressed two bars later
    // closes at the close of the bar before it.
    auto replay = replayOrvantis(bars(), at(F, "_B|") + at(F + 2, "_S|"), kMoney);
    ASSERT_TRUE(replay);
    EXPECT_DOUBLE_EQ(replay->capital[F - 1], kMoney);
    EXPECT_DOUBLE_EQ(replay->capital[F], kMoney * 1.1);
    EXPECT_DOUBLE_EQ(replay->capital[F + 1], kMoney * 1.2);
    EXPECT_DOUBLE_EQ(replay->capital[F + 2], kMoney * 1.2);
    EXPECT_DOUBLE_EQ(replay->capital[F + 4], kMoney * 1.2);
    EXPECT_FALSE(replay->holding);
    EXPECT_EQ(replay->lastNamed, static_cast<size_t>(F + 2));

    // A second position opens from the capital the first left.
    auto twice = replayOrvantis(bars(), at(F, "_B|") + at(F + 2, "_S|") + at(F + 3, "_B|"), kMoney);
    ASSERT_TRUE(twice);
    EXPECT_DOUBLE_EQ(twice->capital[F + 3], kMoney * 1.2 * (10.0 / 9));
    EXPECT_DOUBLE_EQ(twice->capital[F + 4], kMoney * 1.2 * (15.0 / 9));
    EXPECT_TRUE(twice->holding);
}

TEST(OrvantisReplay, RecordsTheApplicationNeverWritesAreRefused) {
    const std::string records[] = {
        at(F - 1, "_B|"),                      // before the first bar a press can reveal
        at(F + 4, "_B|"),                      // on the last bar a buy records nothing
        at(F, "_B|") + at(F + 4, "_S|"),       // nor does a sell
        at(F + 1, "_S|"),                      // a sell with nothing held
        at(F, "_B|") + at(F + 1, "_B|"),       // two buys
        at(F + 1, "_B|") + at(F + 1, "_S|"),   // a sell on the buy's own bar
        at(F + 2, "_B|") + at(F + 1, "_S|"),   // out of order
        "99999_B|",                            // no bar of the file
        at(F, "_B"),                           // no closing bar
        at(F, "_X|"),
        "_B|",
        "+" + at(F, "_B|"),
        " " + at(F, "_B|"),
        std::to_string(1000 + F) + "__B|",
        "|",
    };
    for (const auto& op : records) EXPECT_FALSE(replayOrvantis(bars(), op, kMoney)) << op;
    EXPECT_TRUE(replayOrvantis(bars(), "", kMoney));
    // More entries than the file has bars is no record of a round on it.
    std::string flood;
    for (int i = 0; i < F + 10; ++i) flood += at(F, "_B|");
    EXPECT_FALSE(replayOrvantis(bars(), flood, kMoney));
}

TEST(OrvantisReplay, AFinalCommitMatchesTheRoundsEndWithinAFen) {
    const auto held = *replayOrvantis(bars(), at(F, "_B|"), kMoney);
    struct Case {
        const char* what;
        double earn;
        bool accepted;
        double peak;
    } cases[] = {
        {"held through the last bar", kMoney * 0.5, true, kMoney * 1.5},
        {"sold on the last bar: the capital of the bar before", 0, true, kMoney * 1.2},
        {"within a fen", kMoney * 0.5 + 0.009, true, kMoney * 1.5},
        {"half a yuan off", kMoney * 0.5 + 0.5, false, 0},
        {"half a yuan short", kMoney * 0.5 - 0.5, false, 0},
        {"the peak is not the end", kMoney * 0.2, false, 0},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), false, 0},
        {"infinite", std::numeric_limits<double>::infinity(), false, 0},
    };
    for (const auto& c : cases) {
        auto result = finalResult(held, kMoney, c.earn);
        ASSERT_EQ(result.has_value(), c.accepted) << c.what;
        if (!result) continue;
        EXPECT_NEAR(result->earn, c.earn, kEarnTolerance) << c.what;
        EXPECT_DOUBLE_EQ(result->peak, c.peak) << c.what;
    }
    // With nothing held at the end the round ends where the last sell left it.
    const auto sold = *replayOrvantis(bars(), at(F, "_B|") + at(F + 2, "_S|"), kMoney);
    EXPECT_TRUE(finalResult(sold, kMoney, kMoney * 0.2));
    EXPECT_FALSE(finalResult(sold, kMoney, kMoney * 0.5));
    EXPECT_TRUE(finalResult(*replayOrvantis(bars(), "", kMoney), kMoney, 0));
}

TEST(OrvantisReplay, AProgressCommitMatchesABarFromTheLastOneItsRecordNames) {
    const auto held = *replayOrvantis(bars(), at(F, "_B|"), kMoney);
    // Held from bar F: any of its bars before the last; the peak up to the bar matched.
    auto fell = progressResult(held, kMoney, kMoney * -0.1);
    ASSERT_TRUE(fell);
    EXPECT_DOUBLE_EQ(fell->peak, kMoney * 1.2);
    EXPECT_FALSE(progressResult(held, kMoney, kMoney * 0.5)) << "the last bar ends the round: no progress there";
    EXPECT_FALSE(progressResult(held, kMoney, kMoney * 0.1 + 1.5));
    // After a sell the capital stands still; a value from before the sell is refused.
    const auto sold = *replayOrvantis(bars(), at(F, "_B|") + at(F + 2, "_S|"), kMoney);
    EXPECT_TRUE(progressResult(sold, kMoney, kMoney * 0.2));
    EXPECT_FALSE(progressResult(sold, kMoney, kMoney * 0.1));
    EXPECT_TRUE(progressResult(*replayOrvantis(bars(), "", kMoney), kMoney, 0));
    EXPECT_FALSE(progressResult(*replayOrvantis(bars(), "", kMoney), kMoney, 5000));
}

}  // namespace
}  // namespace zt::server
