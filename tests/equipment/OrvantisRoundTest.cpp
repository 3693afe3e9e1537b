// The trading game's round without views: capital, label texts, button states, the trade record,
// the commit throttle and a guest's record.
#include "equipment/OrvantisRound.h"
#include "foundation/Preferences.h"
#include "tests/charts/ChartFixtures.h"
#include "tests/platform/foundation/ScratchDir.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

// A formatted game model: 19 leading bars at 10.000 yuan, then the given closes (thousandths).
std::shared_ptr<KLineModel> gameModel(const std::vector<uint32_t>& closes) {
    KLineModel::GameBars bars;
    uint32_t day = 20260101;
    for (int i = 0; i < 19; ++i) bars.push_back(test::gameBar(day++, 10000));
    for (uint32_t close : closes) bars.push_back(test::gameBar(day++, close));
    auto model = std::make_shared<KLineModel>();
    model->setKLinesArray(std::move(bars));
    EXPECT_TRUE(model->initFormatOrvantis());
    return model;
}

Value stats(double money, int total = 0, int win = 0, double maxProfit = 0) {
    return {{"maxProfit", maxProfit}, {"money", money}, {"total", total}, {"win", win}};
}

constexpr int64_t kNoon = 20260302120000;

TEST(OrvantisRound, HoldingFollowsTheClosesAndTheLabelsShowIt) {
    OrvantisRound round;
    round.applyStatistics(stats(500000));
    EXPECT_EQ(round.totalAssetText(), "总资产: 50.00万");
    EXPECT_EQ(round.totalValueText(), "累计收益: 0.00%");
    // Rows 10.000, 10.000, 11.000, 11.000, 11.000, the last three hidden.
    round.setBars(gameModel({10000, 10000, 11000, 11000, 11000}), 3);
    auto buy = round.pressBuyOrHold(false, kNoon);  // buys at 10.000, reveals 11.000
    EXPECT_TRUE(buy.revealed);
    EXPECT_EQ(round.buyOrSellTag(), OrvantisTag::Holding);
    // The capital grows by close / previous close: 500000 * 11 / 10.
    EXPECT_NEAR(round.totalMoney(), 550000, 0.05);
    EXPECT_EQ(round.totalAssetText(), "总资产: 55.00万");
    EXPECT_EQ(round.totalValueText(), "累计收益: 10.00%");
    EXPECT_EQ(round.valueString(), "本局收益: 10.00%");
    EXPECT_EQ(round.valueNumberText(), "10.00%");
    EXPECT_EQ(round.maxValueText(), "最大收益: 10.00%");

    // A sell changes nothing but the state; the last bar ends the round without a trade.
    round.pressWatchOrSell(false);
    EXPECT_EQ(round.buyOrSellTag(), OrvantisTag::Open);
    EXPECT_NEAR(round.totalMoney(), 550000, 0.05);
    EXPECT_EQ(round.bsRecord(), "20260122_B|20260123_S|");
    EXPECT_TRUE(round.pressBuyOrHold(false, kNoon).roundOver);
    EXPECT_EQ(round.bsRecord(), "20260122_B|20260123_S|");
}

// Closes that come back to the one a position opened with give exactly the capital back: the
// round shows no loss and records no earning, however the bars between moved.
TEST(OrvantisRound, ABreakEvenRoundEndsWithExactlyItsCapital) {
    const std::vector<uint32_t> paths[] = {
        {12345, 13217, 11901, 12345, 12345},
        {9870, 9871, 9869, 9870, 9870},
        {15020, 15020, 15020, 15020, 15020},
    };
    for (const auto& closes : paths) {
        OrvantisRound round;
        round.applyStatistics(stats(500000));
        std::vector<uint32_t> bars{closes.front()};
        bars.insert(bars.end(), closes.begin(), closes.end());
        round.setBars(gameModel(bars), static_cast<int64_t>(closes.size()));
        for (size_t i = 0; i + 1 < closes.size(); ++i) round.pressBuyOrHold(false, kNoon);  // buy, then hold
        round.pressWatchOrSell(false);
        EXPECT_EQ(round.totalMoney(), 500000.0) << closes[1];
        EXPECT_EQ(round.valueNumberText(), "0.00%") << closes[1];
        EXPECT_EQ(round.totalValueText(), "累计收益: 0.00%") << closes[1];
    }
}

TEST(OrvantisRound, LabelTexts) {
    struct Case {
        double money;
        const char* text;
    } assets[] = {{10000, "总资产: 10000"}, {10000.01, "总资产: 1.00万"}, {0, "总资产: 0"}, {9999.99, "总资产: 9999"}};
    for (const auto& c : assets) EXPECT_EQ(OrvantisRound::totalAssetTextOf(c.money), c.text) << c.money;

    struct Rate {
        int total, win;
        const char* text;
    } rates[] = {{0, 0, "胜利率: --%"}, {4, 3, "胜利率: 75.00%"}, {1, 1, "胜利率: 100.00%"}};
    for (const auto& c : rates) {
        OrvantisRound round;
        round.applyStatistics(stats(500000, c.total, c.win));
        EXPECT_EQ(round.ratioText(), c.text) << c.total;
    }
    // No capital in the statistics: the round return has no base.
    OrvantisRound broke;
    broke.applyStatistics(Value::object());
    broke.setBars(gameModel({10000, 12000, 12000}), 2);
    broke.pressBuyOrHold(false, kNoon);
    EXPECT_EQ(broke.valueString(), "本局收益: --%");
    EXPECT_EQ(broke.totalAssetText(), "总资产: 0");
}

TEST(OrvantisRound, RemainingBarsShowFromThirtyAndTheCountStopsAtZero) {
    OrvantisRound round;
    round.applyStatistics(stats(500000));
    round.setBars(gameModel(std::vector<uint32_t>(40, 10000)), 31);
    EXPECT_FALSE(round.remainsText());
    round.pressWatchOrSell(false);
    EXPECT_EQ(round.remainsText(), "当前还剩30根K线");
    // A file whose bars all fit: nothing hidden, the first press ends the round.
    OrvantisRound allShown;
    allShown.setBars(gameModel({10000, 11000}), 0);
    auto press = allShown.pressBuyOrHold(true, kNoon);
    EXPECT_FALSE(press.revealed);
    EXPECT_TRUE(press.roundOver);
    EXPECT_EQ(press.commitFlag, "1");
    EXPECT_EQ(allShown.hidden(), 0);
    EXPECT_EQ(allShown.bsRecord(), "");
    // Hidden counts beyond the rows are clamped.
    OrvantisRound tooMany;
    tooMany.setBars(gameModel({10000}), 5);
    EXPECT_EQ(tooMany.hidden(), 0);
}

TEST(OrvantisRound, ABuyOnTheLastBarOpensNoPosition) {
    OrvantisRound round;
    round.applyStatistics(stats(500000));
    round.setBars(gameModel({10000, 20000}), 1);
    auto press = round.pressBuyOrHold(false, kNoon);
    EXPECT_TRUE(press.roundOver);
    EXPECT_DOUBLE_EQ(round.totalMoney(), 500000);
    EXPECT_EQ(round.bsRecord(), "");
    // Holding into the last bar does count it.
    OrvantisRound holder;
    holder.applyStatistics(stats(500000));
    holder.setBars(gameModel({10000, 10000, 20000}), 2);
    holder.pressBuyOrHold(false, kNoon);
    holder.pressBuyOrHold(false, kNoon);
    EXPECT_NEAR(holder.totalMoney(), 1000000, 0.01);
}

TEST(OrvantisRound, ProgressCommitsAreThrottled) {
    struct Case {
        int64_t lastCommit, press;
        bool commits;
    } cases[] = {{20260302100052, 20260302100058, false},
                 {20260302100052, 20260302100059, true},
                 {20260302100058, 20260302100100, true}};
    for (const auto& c : cases) {
        OrvantisRound round;
        round.applyStatistics(stats(500000));
        round.setBars(gameModel(std::vector<uint32_t>(10, 10000)), 8);
        ASSERT_TRUE(round.pressBuyOrHold(true, c.lastCommit).commit);
        EXPECT_EQ(round.pressBuyOrHold(true, c.press).commit, c.commits) << c.press;
    }
    // Guests never commit; the last bar always commits a member's round with flag "1".
    OrvantisRound round;
    round.setBars(gameModel({10000, 10000, 10000}), 2);
    EXPECT_FALSE(round.pressBuyOrHold(false, kNoon).commit);
    auto last = round.pressBuyOrHold(true, kNoon);
    EXPECT_TRUE(last.commit);
    EXPECT_EQ(round.commitInfo(last.commitFlag), (Value{{"earn", "0.000000"}, {"flag", "1"}, {"op", "20260121_B|"}}));
}

TEST(OrvantisRound, ANewGameStartsAFreshTradeRecord) {
    OrvantisRound round;
    round.applyStatistics(stats(500000));
    round.setBars(gameModel({10000, 10000, 10000, 10000}), 3);
    round.pressBuyOrHold(false, kNoon);
    EXPECT_FALSE(round.bsRecord().empty());
    round.startNewGame();
    EXPECT_EQ(round.bsRecord(), "");
    EXPECT_EQ(round.valueString(), "本局收益: --%");
    EXPECT_EQ(round.watchTag(), OrvantisTag::Open);
}

// A round that ends with its position open, held through the last bar or sold on it, leaves
// nothing to the next: that round's buy opens at its own close, from the capital it starts with.
TEST(OrvantisRound, ARoundEndingWithAPositionOpenLeavesNothingToTheNext) {
    for (bool sellOnTheLastBar : {false, true}) {
        Preferences preferences(scratchDir() / "orvantis-open-end.json");
        preferences.removeValue("kOrvantis");
        preferences.removeValue("PlayOrvantisNumber");
        OrvantisRound round;
        round.applyStatistics(stats(500000));
        round.setBars(gameModel({10000, 10000, 12000, 13000}), 3);
        round.pressBuyOrHold(false, kNoon);  // buys at 10.000
        round.pressBuyOrHold(false, kNoon);  // 12.000
        const auto last = sellOnTheLastBar ? round.pressWatchOrSell(false) : round.pressBuyOrHold(false, kNoon);
        ASSERT_TRUE(last.roundOver);
        const double end = sellOnTheLastBar ? 600000 : 650000;
        EXPECT_NEAR(round.totalMoney(), end, 0.01);
        const Value record = round.finishGuestRound(preferences);

        round.startNewGame();
        EXPECT_EQ(round.bsRecord(), "");
        round.applyStatistics(record);
        round.setBars(gameModel({20000, 20000, 22000, 22000}), 3);
        round.pressBuyOrHold(false, kNoon);  // buys at 20.000: no change yet
        EXPECT_NEAR(round.totalMoney(), end, 0.05);
        round.pressBuyOrHold(false, kNoon);  // 22.000
        EXPECT_NEAR(round.totalMoney(), end * 1.1, 0.05);
        EXPECT_EQ(round.totalAssetText(), OrvantisRound::totalAssetTextOf(end * 1.1));
        EXPECT_EQ(round.valueString(), "本局收益: 10.00%");
        EXPECT_NEAR(std::stod(round.commitInfo("0")["earn"].get<std::string>()), end * 0.1, 0.05);
        round.pressBuyOrHold(false, kNoon);
        EXPECT_NEAR(round.finishGuestRound(preferences)["money"].get<double>(), end * 1.1, 0.05) << "the guest's stored capital";
    }
}

TEST(OrvantisRound, AGuestsRecordCountsTheRoundsPlayed) {
    Preferences preferences(scratchDir() / "orvantis-guest.json");
    OrvantisRound round;
    round.applyStatistics(stats(500000));
    round.setBars(gameModel({10000, 10000, 12000}), 2);
    round.pressBuyOrHold(false, kNoon);
    round.pressBuyOrHold(false, kNoon);
    Value record = round.finishGuestRound(preferences);
    EXPECT_EQ(preferences.value("PlayOrvantisNumber"), Value(1));
    EXPECT_EQ(record["total"], 1);
    EXPECT_EQ(record["win"], 1);
    EXPECT_NEAR(record["money"].get<double>(), 600000, 0.5);
    EXPECT_NEAR(record["maxProfit"].get<double>(), 20, 0.001);
    EXPECT_EQ(preferences.value("kOrvantis"), record);

    // The next round starts from it; a lost round counts without a win.
    OrvantisRound next;
    next.applyStatistics(record);
    EXPECT_EQ(next.ratioText(), "胜利率: 100.00%");
    next.setBars(gameModel({10000, 10000, 5000}), 2);
    next.pressBuyOrHold(false, kNoon);
    next.pressBuyOrHold(false, kNoon);
    Value second = next.finishGuestRound(preferences);
    EXPECT_EQ(second["total"], 2);
    EXPECT_EQ(second["win"], 1);
    EXPECT_EQ(preferences.value("PlayOrvantisNumber"), Value(2));
}

}  // namespace
}  // namespace zt
