// The indicators against hand-worked tables, the game's candle files and the stock listed a
// month ago.

#include "CandleStickReply.pb.h"
#include "CandleStickRequest.pb.h"
#include "MinuteLineReply.pb.h"
#include "MinuteLineRequest.pb.h"
#include "OrvantisData.pb.h"
#include "ServerTestSupport.h"
#include "market/Indicators.h"
#include "services/OrvantisFiles.h"
#include "services/ServiceCatalogue.h"

#include <set>

namespace zt::server::test {
namespace {

// Builds a bar that opens where it closes, so only high and low differ from the close.
Bar bar(uint32_t close, uint32_t high, uint32_t low, uint64_t amount = 1000000) {
    Bar b;
    b.price = close;
    b.open = close;
    b.high = high;
    b.low = low;
    b.amount = amount;
    return b;
}

// Returns the values of the first line with that name, or an empty vector when no line has it.
std::vector<int32_t> valuesOf(const std::vector<IndicatorLine>& lines, const std::string& name) {
    for (const auto& l : lines)
        if (l.name == name) return l.values;
    return {};
}

TEST(IndicatorTables, MacdAndKdjByHand) {
    // Closes 10, 11, 12, 11.5. MACD: EMA12 and EMA26 start at the first close, DIFF their gap, DEA
    // its EMA9 (from 0), bars twice DIFF - DEA; in hundredths.
    // KDJ: RSV over 9 bars, K = 2/3 K + 1/3 RSV and D = 2/3 D + 1/3 K from 50, J = 3K - 2D.
    //   bar 1: RSV (11 - 9.5) / (11.5 - 9.5) = 75, K 58.33, D 52.78, J 69.44.
    std::vector<Bar> bars = {bar(10000, 10500, 9500), bar(11000, 11500, 10500), bar(12000, 12500, 11500),
                             bar(11500, 12000, 11000)};
    Security stock;
    auto macd = indicatorLines(2, stock, bars);
    // Bar 1: EMA12 = 10 + 2/13 = 10.154 and EMA26 = 10 + 2/27 = 10.074, so DIFF 0.080 gives 8; DEA
    // 0.2 × 0.080 = 0.016 gives 2; MACD 2 × (0.080 - 0.016) = 0.128 gives 13.
    EXPECT_EQ(valuesOf(macd, "DIFF"), (std::vector<int32_t>{0, 8, 22, 29}));
    EXPECT_EQ(valuesOf(macd, "DEA"), (std::vector<int32_t>{0, 2, 6, 10}));
    EXPECT_EQ(valuesOf(macd, "MACD"), (std::vector<int32_t>{0, 13, 33, 37}));
    auto kdj = indicatorLines(3, stock, bars);
    // Bar 0: RSV (10 - 9.5) / (10.5 - 9.5) = 50, so K, D and J all stay at 50, shown as 5000.
    EXPECT_EQ(valuesOf(kdj, "K"), (std::vector<int32_t>{5000, 5833, 6667, 6667}));
    EXPECT_EQ(valuesOf(kdj, "D"), (std::vector<int32_t>{5000, 5278, 5741, 6049}));
    EXPECT_EQ(valuesOf(kdj, "J"), (std::vector<int32_t>{5000, 6944, 8519, 7901}));

    // Ferrovik in ten-thousandths: bar 1 stands (11 - 10.5) / 10.5 = 4.76% above its average.
    auto ferrovik = indicatorLines(4, stock, bars);
    EXPECT_EQ(valuesOf(ferrovik, "Ferrovik")[1], 47619);
}

class ChartFilesTest : public ServerTest {
protected:
    uint32_t stock() const { return server.market().stocksOfBoards(kBoardShenzhen).front(); }

    // Asks for 300 bars of period 100, the day chart, starting from the newest.
    zt_pb::CandleStick_Reply days(uint32_t id) {
        zt_pb::CandleStick_Request request;
        request.set_goodsid(id);
        request.set_reqbegin(0);
        request.set_reqsize(300);
        request.set_reqperiod(100);
        request.set_lastupdatemarkettime(0);
        request.set_reqma(7);
        return call<zt_pb::CandleStick_Reply>(kServiceCandleStick, request);
    }
};

TEST_F(ChartFilesTest, GameFilesAreTheDayBarsOldestFirst) {
    auto reply = days(stock());
    ASSERT_EQ(reply.klines_size(), 300);
    // The file ends at the last finished day: today's session is still open, so its bar is left out.
    const auto moment = server.clock().moment();
    // The fixture's clock stands inside a session, so the last finished day is the one before
    // today.
    const int64_t lastDay = lastFinishedOrdinal(moment);
    ASSERT_EQ(lastDay, moment.ordinal - 1);
    // An end day past the last finished one yields the same file as ending at that day.
    EXPECT_EQ(makeOrvantisFile(server.context(), stock(), 50, moment.ordinal), makeOrvantisFile(server.context(), stock(), 50, lastDay))
        << "never past the last finished day";
    for (size_t count : {299u, 19u, 18u}) {
        auto bytes = makeOrvantisFile(server.context(), stock(), count, lastDay);
        ASSERT_TRUE(bytes);
        zt_pb::Orvantis_Data file;
        ASSERT_TRUE(file.ParseFromString(*bytes));
        ASSERT_EQ(file.klines_size(), static_cast<int>(count));
        EXPECT_EQ(file.goodsid(), stock());
        for (int i = 0; i < file.klines_size(); ++i) {
            // File bar i, oldest first, is reply bar count - i: with count 18, file bar 0 is reply
            // bar 18 and file bar 17 is reply bar 1, yesterday, since reply bar 0 is today's.
            const auto& candle = reply.klines(static_cast<int>(count) - i);  // the reply runs newest first, from today
            EXPECT_EQ(file.klines(i).datetime(), candle.datetime());
            EXPECT_EQ(file.klines(i).price(), candle.price());
            EXPECT_EQ(file.klines(i).amount(), candle.amount());
        }
    }
    // An unknown security yields no file.
    EXPECT_FALSE(makeOrvantisFile(server.context(), 999, 300, lastDay));
}

TEST_F(ChartFilesTest, NewListingHasAMonthOfBarsWithFlatOnesAndEveryAmountSize) {
    const uint32_t id = server.market().newListingId();
    ASSERT_NE(id, 0u);
    auto reply = days(id);
    // Although 300 bars are asked for, a new listing has exactly its listing days.
    EXPECT_EQ(reply.klines_size(), static_cast<int>(Market::kNewListingDays));
    int flat = 0;
    std::set<uint64_t> amounts;
    for (const auto& k : reply.klines()) {
        // A flat day opens, trades and ends at one price equal to close, which in these replies is
        // the previous bar's price.
        if (k.open() == k.price() && k.high() == k.low() && k.price() == k.close()) ++flat;
        amounts.insert(k.amount());
    }
    EXPECT_GE(flat, 5);
    // The set is ordered, so begin and rbegin give the smallest and largest amounts seen.
    EXPECT_EQ(*amounts.begin(), 10000u);
    EXPECT_EQ(*amounts.rbegin(), 10000000000u);
}

TEST_F(ChartFilesTest, SuspendedAndFlatDaysAndTheBookEdges) {
    auto minutes = [&](uint32_t id) {
        zt_pb::MinuteLine_Request request;
        request.set_goodsid(id);
        request.set_lastupdatemarketdate(0);
        request.set_lastrecvtime(0);
        // Asks for the order book along with the minute line.
        request.set_requestmmp(true);
        return call<zt_pb::MinuteLine_Reply>(kServiceMinuteLine, request);
    };
    auto suspended = minutes(server.market().suspendedId());
    ASSERT_GT(suspended.trendline_size(), 0);
    for (const auto& p : suspended.trendline()) {
        // A suspended security trades nothing, and every point stays at the previous close.
        EXPECT_EQ(p.volume(), 0u);
        EXPECT_EQ(p.price(), suspended.close());
        EXPECT_EQ(p.ave(), suspended.close());  // not 0 / 0
    }
    auto flat = minutes(server.market().flatId());
    ASSERT_GT(flat.trendline_size(), 0);
    for (const auto& p : flat.trendline()) {
        // The flat security trades every minute yet never moves off the previous close.
        EXPECT_GT(p.volume(), 0u);
        EXPECT_EQ(p.price(), flat.close());
        EXPECT_EQ(p.ave(), flat.close());
    }
    // The book's twenty entries are checked by index; the first ten are prices, highest ask first.
    ASSERT_EQ(flat.mmp_size(), 20);
    EXPECT_EQ(flat.mmp(9), 0u);
    EXPECT_EQ(flat.mmp(14), 80u);
    EXPECT_EQ(flat.mmp(15), 1000000u);
    EXPECT_EQ(flat.mmp(16), 3000000000u);
}

}  // namespace
}  // namespace zt::server::test
