// The market clock, minute line, candlesticks, buy/sell points and indicators, and that every
// service tells the same price, date and minute.

#include "CandleStickReply.pb.h"
#include "CandleStickRequest.pb.h"
#include "DynaValueDataReply.pb.h"
#include "DynaValueDataRequest.pb.h"
#include "IndicatorReply.pb.h"
#include "IndicatorRequest.pb.h"
#include "MarketDateTimeRep.pb.h"
#include "MinuteLineReply.pb.h"
#include "MinuteLineRequest.pb.h"
#include "PlrReply.pb.h"
#include "PlrRequest.pb.h"
#include "ServerTestSupport.h"
#include "foundation/Clock.h"
#include "market/Bars.h"
#include "services/ServiceCatalogue.h"

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zt::server::test {
namespace {

class ChartServicesTest : public ServerTest {
protected:
    uint32_t stock() const { return server.market().stocksOfBoards(kBoardShenzhen).front(); }

    zt_pb::MarketDateTimeRep clockReply() { return call<zt_pb::MarketDateTimeRep>(kServiceMarketClock, nullptr); }

    zt_pb::MinuteLine_Reply minuteLine(uint32_t id, uint32_t date, uint32_t lastTime, bool book = false) {
        return call<zt_pb::MinuteLine_Reply>(kServiceMinuteLine, minuteLineRequest(id, date, lastTime, book));
    }

    zt_pb::CandleStick_Reply candles(uint32_t id, uint32_t period, uint32_t begin, int32_t size = 200) {
        return call<zt_pb::CandleStick_Reply>(kServiceCandleStick, candleRequest(id, period, begin, size));
    }

    std::vector<std::string> quote(uint32_t id, std::vector<int32_t> fields) {
        auto reply = call<zt_pb::DynaValueData_Reply>(kServiceDynaValueData, quoteRequest(id, fields));
        if (reply.quotavalue_size() != 1) return {};
        return {reply.quotavalue(0).repfieldvalue().begin(), reply.quotavalue(0).repfieldvalue().end()};
    }

    // The whole minute line of a finished day, asked at that day's close (a minute line is always of
    // the market's current day); the clock is put back after.
    zt_pb::MinuteLine_Reply lineOfDay(uint32_t id, uint32_t date) {
        const WallTime now = server.clock().now();
        server.clock().freeze(fromShanghai(*dayOfDateNumber(date), 15 * 3600 + 30 * 60));
        auto line = minuteLine(id, date, 0);
        server.clock().freeze(now);
        return line;
    }

    void expectServicesAgree(uint32_t id) {
        auto clock = clockReply();
        auto values = quote(id, {4, 0, 1, 2, 3, 500, 501});
        ASSERT_EQ(values.size(), 7u);
        auto line = minuteLine(id, clock.curmarketdate(), 0);
        auto days = candles(id, 100, clock.curmarketdate(), 5);
        ASSERT_GT(line.trendline_size(), 0);
        ASSERT_EQ(days.klines_size(), 5);
        const auto& today = days.klines(0);
        const auto& last = line.trendline(line.trendline_size() - 1);

        EXPECT_EQ(line.marketdate(), clock.curmarketdate());
        EXPECT_EQ(today.datetime(), clock.curmarketdate());
        EXPECT_EQ(last.time(), clock.curmarkettime() == 150000 ? 145900u : clock.curmarkettime());
        EXPECT_EQ(values[0], std::to_string(last.price()));
        EXPECT_EQ(values[0], std::to_string(today.price()));
        EXPECT_EQ(values[1], std::to_string(line.close()));
        EXPECT_EQ(values[1], std::to_string(today.close()));
        EXPECT_EQ(values[2], std::to_string(today.open()));
        EXPECT_EQ(values[3], std::to_string(today.high()));
        EXPECT_EQ(values[4], std::to_string(today.low()));
        uint64_t volume = 0, amount = 0;
        for (const auto& point : line.trendline()) {
            volume += point.volume();
            amount += point.amount();
        }
        EXPECT_EQ(values[5], std::to_string(volume));
        EXPECT_EQ(values[5], std::to_string(today.volume()));
        EXPECT_EQ(values[6], std::to_string(amount * 1000));
        EXPECT_EQ(today.close(), days.klines(1).price());
    }
};

TEST_F(ChartServicesTest, MarketClockAnswersWithoutABody) {
    auto reply = clockReply();
    EXPECT_EQ(reply.curmarketdate(), 20260302u);
    EXPECT_EQ(reply.curmarkettime(), 103000u);
    EXPECT_EQ(reply.cursysdate(), 20260302u);
    EXPECT_EQ(reply.cursystime(), 103000u);
}

TEST_F(ChartServicesTest, ServicesAgreeOnPriceDateAndMinute) {
    for (uint32_t id : {stock(), 1u, 1399006u, server.market().sectorsOfKind(SectorKind::Region).front()}) {
        SCOPED_TRACE(id);
        expectServicesAgree(id);
    }
}

TEST_F(ChartServicesTest, ServicesAgreeAfterTheClockStepsIntoTheNextDay) {
    server.clock().step(std::chrono::hours(23));  // Tuesday 09:30
    EXPECT_EQ(clockReply().curmarketdate(), 20260303u);
    expectServicesAgree(stock());
    server.clock().step(std::chrono::hours(4) + std::chrono::minutes(31));  // Tuesday 14:01
    EXPECT_EQ(minuteLine(stock(), 0, 0).trendline_size(), 182);
    expectServicesAgree(stock());
    server.clock().step(std::chrono::hours(2));  // closed
    expectServicesAgree(stock());
}

// Each security has one price path a day: the day bar, the 60-minute bars and the minute line of
// today and of finished days tell the same open, high, low and close, indices and sectors included,
// during the session and after the close.
TEST_F(ChartServicesTest, DayBarsHourBarsAndMinutesAreCutFromOnePath) {
    const uint32_t ids[] = {stock(), 1u, 1399006u, server.market().sectorsOfKind(SectorKind::Region).front()};
    for (int afterClose = 0; afterClose < 2; ++afterClose) {
        if (afterClose) server.clock().step(std::chrono::hours(5));  // Monday 15:30
        for (uint32_t id : ids) {
            SCOPED_TRACE(std::to_string(id) + (afterClose ? " after the close" : " in the session"));
            auto days = candles(id, 100, clockReply().curmarketdate(), 3);
            auto hours = candles(id, 60, 0, 12);
            ASSERT_EQ(days.klines_size(), 3);
            for (const auto& day : days.klines()) {
                const bool today = &day == &days.klines(0);
                auto line = today ? minuteLine(id, day.datetime(), 0) : lineOfDay(id, day.datetime());
                ASSERT_GT(line.trendline_size(), 0) << day.datetime();
                uint32_t high = 0, low = UINT32_MAX;
                for (const auto& point : line.trendline()) {
                    high = std::max(high, point.price());
                    low = std::min(low, point.price());
                }
                EXPECT_EQ(day.open(), line.trendline(0).price()) << day.datetime();
                EXPECT_EQ(day.high(), high) << day.datetime();
                EXPECT_EQ(day.low(), low) << day.datetime();
                EXPECT_EQ(day.price(), line.trendline(line.trendline_size() - 1).price()) << day.datetime();
                // The hour bars of that day reach the same high and low.
                uint32_t hourHigh = 0, hourLow = UINT32_MAX;
                int hourBars = 0;
                for (const auto& hour : hours.klines())
                    if (hour.datetime() / 10000 == day.datetime() % 1000000) {
                        hourHigh = std::max(hourHigh, hour.high());
                        hourLow = std::min(hourLow, hour.low());
                        ++hourBars;
                    }
                // Today's bars so far, or a whole earlier day (the oldest may be cut off).
                if (hourBars > 0 && (today || hourBars == 4)) {
                    EXPECT_EQ(hourHigh, high) << day.datetime();
                    EXPECT_EQ(hourLow, low) << day.datetime();
                }
            }
        }
    }
}

// An index's or sector's finished day keeps its bar and its minutes when the date moves on, and
// today's volume and turnover are counted as every earlier day's are: the chart has no step at today.
TEST_F(ChartServicesTest, AFinishedDayOfAnIndexOrSectorStaysAsItWasWhenTheDateMovesOn) {
    const uint32_t ids[] = {1u, 1399006u, server.market().sectorsOfKind(SectorKind::Region).front(),
                            server.market().sectorsOfKind(SectorKind::Concept).front()};
    // Monday's 15-minute bars among those of a chart, as text.
    auto mondayQuarters = [&](uint32_t id, int32_t count) {
        std::vector<std::string> bars;
        const auto reply = candles(id, 15, 0, count);
        for (const auto& bar : reply.klines())
            if (bar.datetime() / 10000 == 260302) bars.push_back(bar.ShortDebugString());
        return bars;
    };
    server.clock().step(std::chrono::hours(5));  // Monday 15:30, the day finished
    std::map<uint32_t, zt_pb::CandleStick_Reply::CandleStick> monday;
    std::map<uint32_t, std::vector<uint32_t>> mondayLine;
    std::map<uint32_t, std::vector<std::string>> quarters;
    for (uint32_t id : ids) {
        SCOPED_TRACE(id);
        auto days = candles(id, 100, 20260302, 21);
        ASSERT_EQ(days.klines_size(), 21);
        ASSERT_EQ(days.klines(0).datetime(), 20260302u);
        monday[id] = days.klines(0);
        const auto line = minuteLine(id, 20260302, 0);
        for (const auto& point : line.trendline()) mondayLine[id].push_back(point.price());
        quarters[id] = mondayQuarters(id, 16);
        ASSERT_EQ(quarters[id].size(), 16u);
        double volume = 0, amount = 0;
        for (int i = 1; i < 21; ++i) {
            volume += static_cast<double>(days.klines(i).volume()) / 20;
            amount += static_cast<double>(days.klines(i).amount()) / 20;
        }
        EXPECT_LT(static_cast<double>(days.klines(0).volume()), 2 * volume);
        EXPECT_GT(static_cast<double>(days.klines(0).volume()), volume / 2);
        EXPECT_LT(static_cast<double>(days.klines(0).amount()), 2 * amount);
        EXPECT_GT(static_cast<double>(days.klines(0).amount()), amount / 2);
    }
    server.clock().step(std::chrono::hours(18) + std::chrono::minutes(30));  // Tuesday 10:00
    ASSERT_EQ(clockReply().curmarketdate(), 20260303u);
    for (uint32_t id : ids) {
        SCOPED_TRACE(id);
        auto days = candles(id, 100, 20260303, 2);
        ASSERT_EQ(days.klines_size(), 2);
        const auto& before = monday[id];
        const auto& after = days.klines(1);
        ASSERT_EQ(after.datetime(), 20260302u);
        EXPECT_EQ(after.open(), before.open());
        EXPECT_EQ(after.high(), before.high());
        EXPECT_EQ(after.low(), before.low());
        EXPECT_EQ(after.price(), before.price());
        EXPECT_EQ(after.close(), before.close());
        EXPECT_EQ(after.volume(), before.volume());
        EXPECT_EQ(after.amount(), before.amount());
        // Its minutes: the 15-minute bars a client sees, and the path they are cut from.
        EXPECT_EQ(mondayQuarters(id, 19), quarters[id]);  // three of Tuesday so far
        const auto path = server.quotes().dayPath(*server.market().find(id), tradingOrdinal(*dayOfDateNumber(20260302)));
        EXPECT_EQ(std::vector<uint32_t>(path->price.begin(), path->price.end()), mondayLine[id]);
    }
}

// A past day of an index or sector is the same on a server started that day and on one started
// days later, whether that one made its charts' reach at its start or as asked: its bars and minutes
// depend on the date alone. Finished weeks and months alike, back into the years before 2026.
TEST_F(ChartServicesTest, AServerStartedOnALaterDayGivesAnIndexOrSectorThePastDaysItGaveThen) {
    const uint32_t ids[] = {1u, 1399006u, server.market().sectorsOfKind(SectorKind::Region).front(),
                            server.market().sectorsOfKind(SectorKind::Concept).front()};
    struct Seen {
        std::map<std::pair<uint32_t, uint32_t>, std::string> bars;  // by period and date, as text
        std::vector<uint32_t> line;                                 // the minute prices of 2026-03-02
    };
    auto seenOn = [&](const char* startedAt, bool prepared) {
        ServerOptions options = inProcessOptions();
        options.frozenAt = parseShanghaiTime(startedAt);
        options.prepareChartHistory = prepared;
        QuoteServer started(options);
        started.start();
        auto post = [&](int32_t service, const google::protobuf::Message& request, google::protobuf::Message& reply) {
            EXPECT_TRUE(reply.ParseFromString(client.post(started.serviceUrl(service), request.SerializeAsString()).body));
        };
        std::map<uint32_t, Seen> seen;
        for (uint32_t id : ids) {
            for (uint32_t period : {100u, 101u, 102u}) {
                zt_pb::CandleStick_Reply reply;
                post(kServiceCandleStick, candleRequest(id, period, 0), reply);
                EXPECT_EQ(reply.klines_size(), 200) << period;
                for (const auto& bar : reply.klines()) seen[id].bars[{period, bar.datetime()}] = bar.ShortDebugString();
            }
        }
        // The minute line is of the current day: asked at that day's close.
        started.clock().freeze(*parseShanghaiTime("2026-03-02T15:30:00"));
        for (uint32_t id : ids) {
            zt_pb::MinuteLine_Reply line;
            post(kServiceMinuteLine, minuteLineRequest(id, 0, 0, false), line);
            for (const auto& point : line.trendline()) seen[id].line.push_back(point.price());
        }
        return seen;
    };
    const auto thatDay = seenOn("2026-03-02T15:30:00", false);
    for (const auto& [later, prepared] : {std::pair{"2026-03-04T10:00:00", false}, std::pair{"2026-03-09T14:00:00", true}}) {
        SCOPED_TRACE(std::string(later) + (prepared ? ", prepared at its start" : ""));
        const auto laterSeen = seenOn(later, prepared);
        for (uint32_t id : ids) {
            SCOPED_TRACE(id);
            size_t compared = 0;
            for (const auto& [key, bar] : thatDay.at(id).bars) {
                // The day bars up to that day; weeks and months finished before it.
                if (key.second > (key.first == 100 ? 20260302u : 20260227u)) continue;
                auto found = laterSeen.at(id).bars.find(key);
                if (found == laterSeen.at(id).bars.end()) continue;  // the oldest fell off the chart
                EXPECT_EQ(found->second, bar) << key.first << " " << key.second;
                ++compared;
            }
            EXPECT_GT(compared, 500u);
            ASSERT_EQ(thatDay.at(id).line.size(), static_cast<size_t>(kSlotsPerDay));
            EXPECT_EQ(laterSeen.at(id).line, thatDay.at(id).line);
        }
    }
}

// Charts of a thousand bars of the largest index and of sectors, asked from many networks, end where
// the history of the application's month chart begins, at a whole bar of their period: the month
// chart has its 200 bars and the 19 their averages need, the day chart all it asked for, the week
// chart its whole weeks since; and what the indices and sectors keep of their history stays that
// of the reach, as a 200-bar month chart left it.
TEST_F(ChartServicesTest, ChartsOfAThousandBarsEndWhereTheMonthChartsHistoryBegins) {
    const auto moment = server.clock().moment();
    const int64_t reached = oldestChartDay(moment.ordinal);
    const uint32_t firstDate = dateNumber(dayOfOrdinal(reached));
    const uint32_t ids[] = {1u, server.market().sectorsOfKind(SectorKind::Industry).front(),
                            server.market().sectorsOfKind(SectorKind::Concept).front()};
    for (uint32_t id : ids) ASSERT_EQ(candles(id, 102, 0).klines_size(), 200) << id;
    const auto keptBy200 = server.quotes().compositesKept();
    int network = 0;
    for (uint32_t id : ids) {
        SCOPED_TRACE(id);
        std::map<uint32_t, zt_pb::CandleStick_Reply> charts;
        for (uint32_t period : {102u, 101u, 100u}) {
            HttpClient stranger("127." + std::to_string(1 + network / 256) + "." + std::to_string(network % 256) + ".1");
            ++network;
            const auto request = candleRequest(id, period, 0, 1000).SerializeAsString();
            charts[period].ParseFromString(stranger.post(server.serviceUrl(kServiceCandleStick), request).body);
        }
        const auto& months = charts[102];
        ASSERT_EQ(months.klines_size(), static_cast<int>(kMonthBarsReached + 19));
        EXPECT_EQ(months.klines(months.klines_size() - 1).datetime() / 100, firstDate / 100) << "the oldest month";
        EXPECT_EQ(charts[100].klines_size(), 1000);
        const auto& weeks = charts[101];
        ASSERT_GT(weeks.klines_size(), 900);
        ASSERT_LT(weeks.klines_size(), 1000);
        // The oldest week is whole (five trading days), within the reach, and the week before it is not.
        const int64_t oldestWeek = tradingOrdinal(*dayOfDateNumber(weeks.klines(weeks.klines_size() - 1).datetime()));
        EXPECT_GE(oldestWeek - 4, reached);
        EXPECT_LT(oldestWeek - 9, reached);
    }
    const auto kept = server.quotes().compositesKept();
    EXPECT_EQ(kept.closeBlocks, keptBy200.closeBlocks) << "blocks of closes made beyond the reach";
    EXPECT_EQ(kept.summedDays, keptBy200.summedDays);
}

// The application's day chart of a stock, and of an index whose days before 2026 are its own, asked
// again at the close and after the next day's open with the clock running, is drawn from the days
// kept when it was first drawn: only the day that opened since is drawn anew, and every day both
// answers show is the same bar. A stranger's 1,000-bar day chart from another network reads its
// older days in passing: it keeps no more days than the application's chart of that security would,
// and leaves the application's days kept.
TEST_F(ChartServicesTest, TheApplicationsDayChartIsDrawnFromTheDaysKept) {
    zt::TestClock time(*parseShanghaiTime("2026-03-02T15:30:00"));
    server.clock().unfreeze();
    const QuoteModel& quotes = server.quotes();
    // As the detail page asks: 200 bars from the date its market clock names.
    auto dayChart = [&](uint32_t id) { return candles(id, kPeriodDay, clockReply().curmarketdate()); };
    auto drawnBy = [&](const std::function<void()>& ask) {
        const uint64_t before = quotes.pathsDrawn();
        ask();
        return quotes.pathsDrawn() - before;
    };
    const uint32_t ids[] = {stock(), 1u};
    std::map<uint32_t, zt_pb::CandleStick_Reply> atTheClose;
    for (uint32_t id : ids) {
        SCOPED_TRACE(id);
        atTheClose[id] = dayChart(id);
        ASSERT_EQ(atTheClose[id].klines_size(), 200);
        zt_pb::CandleStick_Reply again;
        EXPECT_EQ(drawnBy([&] { again = dayChart(id); }), 0u);
        EXPECT_EQ(again.SerializeAsString(), atTheClose[id].SerializeAsString());
    }

    time.advance(std::chrono::hours(18) + std::chrono::minutes(1));  // Tuesday 09:31
    for (uint32_t id : ids) {
        SCOPED_TRACE(id);
        zt_pb::CandleStick_Reply tuesday;
        EXPECT_LE(drawnBy([&] { tuesday = dayChart(id); }), 1u) << "only Tuesday's path";
        ASSERT_EQ(tuesday.klines_size(), 200);
        EXPECT_EQ(tuesday.klines(0).datetime(), 20260303u);
        for (int i = 1; i < 200; ++i)
            EXPECT_EQ(tuesday.klines(i).ShortDebugString(), atTheClose[id].klines(i - 1).ShortDebugString());

        HttpClient stranger("127.1.0.1");
        const size_t keptBefore = quotes.keptBars().kept().bars;
        zt_pb::CandleStick_Reply far;
        ASSERT_TRUE(far.ParseFromString(
            stranger.post(server.serviceUrl(kServiceCandleStick), candleRequest(id, kPeriodDay, 0, 1000).SerializeAsString()).body));
        ASSERT_EQ(far.klines_size(), 1000);
        EXPECT_EQ(quotes.keptBars().kept().bars, keptBefore) << "days kept beyond the application's chart";
        for (int i = 0; i < 200; ++i) EXPECT_EQ(far.klines(i).ShortDebugString(), tuesday.klines(i).ShortDebugString());
        EXPECT_EQ(drawnBy([&] { dayChart(id); }), 0u);
    }

    // A stock the application has not asked for: the stranger's far chart keeps at most the days of
    // the application's chart, which is then drawn from them.
    const uint32_t other = server.market().stocksOfBoards(kBoardShenzhen).back();
    const size_t keptBefore = quotes.keptBars().kept().bars;
    HttpClient stranger("127.2.0.1");
    stranger.post(server.serviceUrl(kServiceCandleStick), candleRequest(other, kPeriodDay, 0, 1000).SerializeAsString());
    EXPECT_LE(quotes.keptBars().kept().bars - keptBefore, KeptBars::kFinishedBars);
    EXPECT_EQ(drawnBy([&] { dayChart(other); }), 0u);
}

// The application's day chart of each of 1,000 stocks, more days than a bound on days alone held, is
// drawn again from what is kept after strangers in other networks asked 1,000-bar charts of every
// period, of one of those stocks, an index and a sector: what the charts keep is at most the finished
// bars the application's chart of each security and period asked reaches, however many bars asked.
TEST_F(ChartServicesTest, EveryStocksDayChartStaysKeptThroughStrangersLongCharts) {
    const QuoteModel& quotes = server.quotes();
    std::vector<uint32_t> stocks;
    for (const auto& security : server.market().securities())
        if (security.isStock() && stocks.size() < 1000) stocks.push_back(security.id);
    auto dayChart = [&](uint32_t id) { return candles(id, kPeriodDay, 0).SerializeAsString(); };
    std::map<uint32_t, std::string> first;
    for (uint32_t id : stocks) first[id] = dayChart(id);
    EXPECT_EQ(quotes.keptBars().kept().runs, stocks.size());

    const uint32_t others[] = {stocks.front(), 1u, server.market().sectorsOfKind(SectorKind::Concept).front()};
    int network = 0;
    for (uint32_t id : others)
        for (uint32_t period : {102u, 101u, 100u, 60u, 30u, 15u}) {
            HttpClient stranger("127." + std::to_string(1 + network / 256) + "." + std::to_string(network % 256) + ".1");
            ++network;
            const auto request = candleRequest(id, period, 0, 1000).SerializeAsString();
            ASSERT_EQ(stranger.post(server.serviceUrl(kServiceCandleStick), request).status, 200);
        }
    // The three's week and month bars, the index's and sector's day bars.
    const auto kept = quotes.keptBars().kept();
    EXPECT_EQ(kept.runs, stocks.size() + 3 * 2 + 2);
    EXPECT_LE(kept.bars, kept.runs * (KeptBars::kFinishedBars + 1));

    const uint64_t drawnBefore = quotes.pathsDrawn();
    for (uint32_t id : stocks) ASSERT_EQ(dayChart(id), first[id]) << id;
    EXPECT_EQ(quotes.pathsDrawn(), drawnBefore) << "days drawn again";
}

TEST_F(ChartServicesTest, MinuteLineGrowsFromTheLastTimeHeld) {
    auto all = minuteLine(stock(), 20260302, 0, false);
    ASSERT_EQ(all.trendline_size(), 61);
    EXPECT_EQ(all.trendline(0).time(), 93000u);
    EXPECT_EQ(all.trendline(60).time(), 103000u);
    EXPECT_EQ(all.mmp_size(), 0);
    auto later = minuteLine(stock(), 20260302, 100000);
    ASSERT_EQ(later.trendline_size(), 30);
    EXPECT_EQ(later.trendline(0).time(), 100100u);
    EXPECT_EQ(later.trendline(0).SerializeAsString(), all.trendline(31).SerializeAsString());
}

// A client whose market clock still names an earlier day (it asked before the open, on a weekend or
// after a close, and asks again only every ten minutes) gets the day the market is on: the minute
// line whole from the open whatever time it holds, named by the day's date, and candles up to that
// day. At the close the date stays, and the line only grows. A clock that has not answered names no
// day (0): the time it holds is of a day it cannot name, and the line comes whole.
TEST_F(ChartServicesTest, AClockStillOnAnEarlierDayGetsTheMarketsCurrentDay) {
    struct Case {
        const char* askedAt;  // when the client's clock last asked; none: it never answered
        const char* now;
        uint32_t held;  // the time of the last point the client holds
        uint32_t today;
        int points;  // in the answer
        uint32_t first;
    };
    for (const Case& c : {Case{"2026-03-02T09:29:00", "2026-03-02T09:31:30", 145900, 20260302, 2, 93000},
                          Case{"2026-02-28T11:00:00", "2026-03-02T09:31:30", 145900, 20260302, 2, 93000},  // a Saturday
                          Case{"2026-02-27T16:00:00", "2026-03-03T10:00:00", 145900, 20260303, 31, 93000},
                          Case{"2026-03-02T14:59:10", "2026-03-02T15:00:30", 145800, 20260302, 1, 145900},
                          Case{nullptr, "2026-03-02T09:31:30", 145900, 20260302, 2, 93000},
                          Case{nullptr, "2026-03-02T13:00:10", 112900, 20260302, 121, 93000}}) {
        SCOPED_TRACE(std::string(c.askedAt ? c.askedAt : "never") + " -> " + c.now);
        uint32_t clientDate = 0;
        if (c.askedAt) {
            server.clock().freeze(*parseShanghaiTime(c.askedAt));
            clientDate = clockReply().curmarketdate();
        }
        server.clock().freeze(*parseShanghaiTime(c.now));
        const auto line = minuteLine(stock(), clientDate, c.held);
        EXPECT_EQ(line.marketdate(), c.today);
        ASSERT_EQ(line.trendline_size(), c.points);
        EXPECT_EQ(line.trendline(0).time(), c.first);
        const auto days = candles(stock(), 100, clientDate, 2);
        ASSERT_EQ(days.klines_size(), 2);
        EXPECT_EQ(days.klines(0).datetime(), c.today);
        EXPECT_EQ(days.klines(0).price(), line.trendline(line.trendline_size() - 1).price());
        EXPECT_EQ(days.klines(0).close(), line.close());
        for (uint32_t period : {101u, 102u}) EXPECT_EQ(candles(stock(), period, clientDate, 1).klines(0).datetime(), c.today);
        expectServicesAgree(stock());
    }
}

TEST_F(ChartServicesTest, OrderBookHasFiveLevelsEachSide) {
    auto reply = minuteLine(stock(), 0, 0, true);
    ASSERT_EQ(reply.mmp_size(), 20);
    uint32_t price = reply.trendline(reply.trendline_size() - 1).price();
    for (int i = 1; i < 10; ++i) EXPECT_GT(reply.mmp(i - 1), reply.mmp(i)) << "prices run from the highest ask down";
    EXPECT_GT(reply.mmp(4), price);
    EXPECT_LT(reply.mmp(5), price);
    for (int i = 10; i < 20; ++i) EXPECT_GT(reply.mmp(i), 0u);
}

TEST_F(ChartServicesTest, CandlesOfEveryPeriod) {
    struct Case {
        uint32_t period;
        uint32_t begin;
        uint32_t newest;
    };
    for (Case c : {Case{100, 20260302, 20260302}, Case{101, 20260302, 20260302}, Case{102, 20260302, 20260302},
                   Case{100, 20260228, 20260302}, Case{15, 0, 2603021045}, Case{30, 0, 2603021100},
                   Case{60, 0, 2603021130}}) {
        SCOPED_TRACE(testing::Message() << "period " << c.period << " from " << c.begin);
        auto reply = candles(stock(), c.period, c.begin);
        ASSERT_EQ(reply.klines_size(), 200);
        EXPECT_EQ(reply.totalsize(), 200u);
        EXPECT_EQ(reply.curupdatemarkettime(), 103000u);
        EXPECT_EQ(reply.klines(0).datetime(), c.newest);
        for (int i = 0; i < 200; ++i) {
            const auto& bar = reply.klines(i);
            ASSERT_TRUE(bar.has_ma5() && bar.has_ma10() && bar.has_ma20());
            ASSERT_LE(bar.low(), std::min(bar.open(), bar.price()));
            ASSERT_GE(bar.high(), std::max(bar.open(), bar.price()));
            if (i + 1 < 200) {
                ASSERT_GT(bar.datetime(), reply.klines(i + 1).datetime()) << "newest first";
                ASSERT_EQ(bar.close(), reply.klines(i + 1).price());
            }
        }
        uint64_t sum = 0;
        for (int i = 0; i < 5; ++i) sum += reply.klines(i).price();
        EXPECT_EQ(reply.klines(0).ma5(), sum / 5);
    }
    EXPECT_EQ(candles(stock(), 7, 0).klines_size(), 0) << "unknown period";
    EXPECT_EQ(candles(99999999, 100, 0).klines_size(), 0) << "unknown security";
}

TEST_F(ChartServicesTest, BuySellPointsLieOnBarsOfThePeriod) {
    zt_pb::plr_request request;
    request.set_goodsid(stock());
    request.set_reqperiod(100);
    request.set_lastupdatemarkettime(0);
    auto reply = call<zt_pb::plr_reply>(kServicePlr, request);
    EXPECT_GT(reply.plritemarray_size(), 0);
    std::set<uint32_t> bars;
    auto days = candles(stock(), 100, 20260302);
    for (const auto& bar : days.klines()) bars.insert(bar.datetime());
    for (const auto& point : reply.plritemarray()) {
        EXPECT_TRUE(bars.count(point.datetime())) << point.datetime();
        EXPECT_TRUE(point.bsflag() == "1" || point.bsflag() == "-1");
    }
    // The intraday chart asks without a body.
    auto empty = call<zt_pb::plr_reply>(kServicePlr, nullptr);
    EXPECT_EQ(empty.plritemarray_size(), 0);
    EXPECT_EQ(empty.updatemarkettime(), 103000u);
}

TEST_F(ChartServicesTest, IndicatorsTwoToSevenWithTheirLines) {
    const std::map<uint32_t, std::vector<std::string>> expected = {
        {2, {"DIFF", "DEA", "MACD"}},
        {3, {"K", "D", "J"}},
        {4, {"Ferrovik", "均值1", "均值2"}},
        {5, {"超户", "累计", "均值"}},
        {6, {"Selmoria", "海面", "海天分界线", "天际"}},
        {7, {"Dumorel", "大户资金", "中户资金", "散户资金"}},
    };
    for (const auto& [indicator, names] : expected) {
        SCOPED_TRACE(indicator);
        zt_pb::Indicator_Request request;
        request.set_goodsid(stock());
        request.set_indicatorid(indicator);
        request.set_cycle(100);
        auto reply = call<zt_pb::Indicator_Reply>(kServiceIndicator, request);
        EXPECT_EQ(reply.goodsid(), stock());
        EXPECT_EQ(reply.indicatorid(), indicator);
        EXPECT_EQ(reply.cycle(), 100u);
        std::vector<std::string> got;
        for (const auto& line : reply.lines()) {
            got.push_back(line.name());
            EXPECT_EQ(line.points_size(), 200);
        }
        EXPECT_EQ(got, names);
    }
    // The newest point of the middle line sits at the newest bar's 20-bar average.
    zt_pb::Indicator_Request request;
    request.set_goodsid(stock());
    request.set_indicatorid(6);
    request.set_cycle(100);
    auto reply = call<zt_pb::Indicator_Reply>(kServiceIndicator, request);
    auto newest = candles(stock(), 100, 0).klines(0);
    EXPECT_NEAR(reply.lines(2).points(199).value(), newest.ma20() / 10.0, 1.0);
}

}  // namespace
}  // namespace zt::server::test
