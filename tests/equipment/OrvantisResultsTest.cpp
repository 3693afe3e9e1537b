// The game's round as the application plays it and as the server replays it, over the same bars:
// every earning the round commits, mid-round or at its end, is the one the replay gives, at any
// capital a player can reach, and an earning that is off by half a yuan is refused.
#include "equipment/OrvantisRound.h"
#include "services/OrvantisReplay.h"
#include "tests/charts/ChartFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace zt {
namespace {

constexpr int64_t kResultsNoon = 20260302120000;
constexpr uint32_t kFirstDay = 20250101;

// One round: the closes the presses reveal (thousandths) after bars at `before`, the presses from
// the first bar a press can reveal on ("B" buy, "H" hold, "S" sell, "W" watch; the last one ends the
// round) and the round's earning per yuan of capital as exact decimals give it.
struct RoundCase {
    const char* what;
    uint32_t before;
    std::vector<uint32_t> closes;
    std::string presses;
    double earnPerYuan;
};

const RoundCase kRounds[] = {
    {"held through the last bar", 10000, {11000, 12345, 11111, 13579}, "BHHH", 13.579 / 10 - 1},
    {"sold on the last bar", 10000, {11000, 12345, 11111, 13579}, "BHHS", 11.111 / 10 - 1},
    {"sold, watched, bought again", 10000, {10100, 9870, 9990, 12345, 13000, 12001, 12500}, "BHSWBHH",
     9.87 / 10 * (12.5 / 12.345) - 1},
    {"never bought", 10000, {10100, 9870, 9990}, "WWW", 0},
    {"a thousand-yuan stock", 1234567, {2345678, 987654, 1234568, 1111111}, "BHSW", 987.654 / 1234.567 - 1},
    {"a penny stock that grows tenfold", 1001, {1002, 3333, 7777, 9999, 9998}, "WBHHH", 9.998 / 1.002 - 1},
    {"lost most of it", 33333, {32100, 21987, 12345, 4567}, "BHHS", 12.345 / 33.333 - 1},
};

// The capitals of a player who starts out, of one who has won for a while, and of one far ahead.
const double kCapitals[] = {500000, 20000000, 500000000};

KLineModel::GameBars gameBars(const RoundCase& round) {
    KLineModel::GameBars bars;
    uint32_t day = kFirstDay;
    for (size_t i = 0; i < server::kFirstTradableBar; ++i) bars.push_back(test::gameBar(day++, round.before));
    for (uint32_t close : round.closes) bars.push_back(test::gameBar(day++, close));
    return bars;
}

std::vector<server::OrvantisBar> serverBars(const KLineModel::GameBars& bars) {
    std::vector<server::OrvantisBar> out;
    for (const auto& bar : bars) out.push_back({bar.datetime(), bar.price()});
    return out;
}

double earnOf(const Value& commit) { return std::strtod(commit["earn"].get<std::string>().c_str(), nullptr); }

TEST(OrvantisResults, TheServersReplayGivesTheEarningTheRoundShowsAtEveryCapital) {
    for (const RoundCase& c : kRounds) {
        for (double capital : kCapitals) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(capital));
            const auto bars = gameBars(c);
            auto model = std::make_shared<KLineModel>();
            model->setKLinesArray(bars);
            ASSERT_TRUE(model->initFormatOrvantis());
            OrvantisRound round;
            round.applyStatistics({{"maxProfit", 0}, {"money", capital}, {"total", 0}, {"win", 0}});
            round.setBars(model, static_cast<int64_t>(c.closes.size()));
            const double start = static_cast<float>(capital);

            for (size_t i = 0; i < c.presses.size(); ++i) {
                const char press = c.presses[i];
                const auto done = press == 'B' || press == 'H' ? round.pressBuyOrHold(true, kResultsNoon) : round.pressWatchOrSell(true);
                ASSERT_EQ(done.roundOver, i + 1 == c.presses.size());
                const Value commit = round.commitInfo(done.commitFlag);
                const auto replay = server::replayOrvantis(serverBars(bars), commit["op"].get<std::string>(), start);
                ASSERT_TRUE(replay) << commit["op"];
                const double earn = earnOf(commit);
                const auto result = done.roundOver ? server::finalResult(*replay, start, earn) : server::progressResult(*replay, start, earn);
                ASSERT_TRUE(result) << "press " << i << " earn " << commit["earn"];
                EXPECT_NEAR(result->earn, earn, 0.01);
                for (double forged : {earn + 0.5, earn - 0.5}) {
                    EXPECT_FALSE(done.roundOver ? server::finalResult(*replay, start, forged) : server::progressResult(*replay, start, forged))
                        << "press " << i << " forged " << forged;
                }
            }
            // The earning is what exact decimals give, up to the rounding of the closes.
            EXPECT_NEAR(earnOf(round.commitInfo("1")), start * c.earnPerYuan, start * 1e-6);
        }
    }
}

}  // namespace
}  // namespace zt
