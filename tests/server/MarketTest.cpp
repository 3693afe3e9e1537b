// The generated market and its calendar: ids in every range, sectors with members, names with
// two-reading characters, deterministic quotes, and the trading minute at chosen moments.

#include "QuoteServer.h"
#include "ServerTestSupport.h"
#include "foundation/Clock.h"
#include "market/Bars.h"
#include "market/QuoteFields.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace zt::server {
namespace {

using test::sharedMarket;

// Walks every security once, counting stocks per id band, indices and each sector kind, and checks
// that no two securities of any kind share a name; the minimums after the loop require each band
// to be well filled without fixing exact counts.
TEST(Market, CoversEveryIdRange) {
    const Market& market = sharedMarket();
    size_t shanghai = 0, shenzhenMain = 0, sme = 0, chiNext = 0, indices = 0, concepts = 0, industry = 0, region = 0;
    std::set<std::string> names;
    for (const auto& security : market.securities()) {
        // std::set::insert returns false in `.second` when the name is already present, so each
        // repeated name fails here and reports that name.
        EXPECT_TRUE(names.insert(security.name).second) << "duplicate name " << security.name;
        uint32_t id = security.id;
        switch (security.kind) {
        case SecurityKind::Stock:
            // Each stock id must fall in one of four bands; an id outside them is reported as a
            // failure instead of being skipped, so a new stock band in the market needs its own
            // branch here.
            if (id >= 600000 && id <= 603999) ++shanghai;
            else if (id >= 1000001 && id <= 1001999) ++shenzhenMain;
            else if (id >= 1002001 && id <= 1002999) ++sme;
            else if (id >= 1300001 && id <= 1300999) ++chiNext;
            else ADD_FAILURE() << "stock id out of range: " << id;
            break;
        case SecurityKind::Index:
            ++indices;
            // An index id may lie in any of three ranges or be the single id 5500001, and every
            // index must list members, like every sector below.
            EXPECT_TRUE((id >= 1 && id <= 8999) || (id >= 800000 && id <= 899999) || (id >= 1390000 && id <= 1399999) ||
                        id == 5500001)
                << id;
            EXPECT_FALSE(security.members.empty()) << id;
            break;
        case SecurityKind::Sector:
            // Sector kinds are told apart by the id's thousands group: integer division by 1000
            // turns 2001045 into 2001, which counts as a concept; 2002 and 2003 count as industry
            // and region.
            if (id / 1000 == 2001) ++concepts;
            else if (id / 1000 == 2002) ++industry;
            else if (id / 1000 == 2003) ++region;
            else ADD_FAILURE() << "sector id out of range: " << id;
            EXPECT_FALSE(security.members.empty()) << security.name;
            break;
        }
    }
    // Lower bounds only, so the market may grow; the total at the end counts stocks, indices and
    // sectors together.
    EXPECT_GE(shanghai, 1000u);
    EXPECT_GE(shenzhenMain, 400u);
    EXPECT_GE(sme, 500u);
    EXPECT_GE(chiNext, 300u);
    EXPECT_GE(indices, 13u);
    EXPECT_GE(concepts, 30u);
    EXPECT_GE(industry, 20u);
    EXPECT_GE(region, 30u);
    EXPECT_GE(market.securities().size(), 2500u);

    // ASSERT stops the test at the first missing index, before the name checks below would
    // dereference a null pointer.
    for (uint32_t id : {1u, 1399001u, 300u, 1399005u, 1399006u, 1399106u, 2u, 3u, 1399003u, 9u, 10u, 16u, 1399004u})
        ASSERT_NE(market.find(id), nullptr) << "main index " << id;
    EXPECT_EQ(market.find(1)->name, "上证指数");
    EXPECT_EQ(market.find(1399006)->name, "创业板指");
    // Stocks of the Shenzhen boards belong to 深证 as well.
    EXPECT_EQ(market.stocksOfBoards(kBoardShenzhen).size(), shenzhenMain + sme + chiNext);
}

// Examples name 600000 on Shanghai, 000001 on Shenzhen and the main indices: every seed lists them.
TEST(Market, ListsTheSecuritiesThatExamplesName) {
    // The same ids and kinds are checked under three different seeds, so these securities must not
    // depend on the seed the shared market happens to use.
    for (uint64_t seed : {20160301ull, 1ull, 42ull}) {
        const Market market(seed);
        const std::pair<uint32_t, SecurityKind> named[] = {
            {600000, SecurityKind::Stock}, {1000001, SecurityKind::Stock}, {1, SecurityKind::Index},
            {1399001, SecurityKind::Index}, {1399005, SecurityKind::Index}, {1399006, SecurityKind::Index},
            {300, SecurityKind::Index}};
        // ASSERT ends this iteration's test at a missing id, since the kind check dereferences it.
        for (auto [id, kind] : named) {
            const Security* security = market.find(id);
            ASSERT_TRUE(security) << id << " seed " << seed;
            EXPECT_EQ(security->kind, kind) << id;
        }
    }
}

// Joining every name with a space lets one substring search per character cover the whole market;
// each listed character must appear in at least one name.
TEST(Market, NamesUseCharactersWithTwoReadings) {
    std::string all;
    for (const auto& security : sharedMarket().securities()) all += security.name + " ";
    for (const char* character : {"行", "藏", "圳", "重", "厦", "调", "长"})
        EXPECT_NE(all.find(character), std::string::npos) << character;
}

// Each stock's industry and region ids must both resolve, and each sector's member list must
// contain the stock; binary_search assumes those member lists are sorted ascending.
TEST(Market, StocksBelongToTheirSectors) {
    const Market& market = sharedMarket();
    for (const auto& stock : market.securities()) {
        if (!stock.isStock()) continue;
        for (uint32_t sectorId : std::vector<uint32_t>{stock.industry, stock.region}) {
            const Security* sector = market.find(sectorId);
            ASSERT_NE(sector, nullptr);
            EXPECT_TRUE(std::binary_search(sector->members.begin(), sector->members.end(), stock.id));
        }
    }
}

// `again` must match the shared market in size and in the current table, while seed 7 must give a
// different table, so the table depends on the seed.
TEST(Market, SameSeedSameMarketAndQuotes) {
    Market again(20160301), other(7);
    ASSERT_EQ(again.securities().size(), sharedMarket().securities().size());
    EXPECT_EQ(again.tableAt(Market::kCurrentVersion), sharedMarket().tableAt(Market::kCurrentVersion));
    EXPECT_NE(other.tableAt(Market::kCurrentVersion), sharedMarket().tableAt(Market::kCurrentVersion));

    // Two models built with the same argument must give the same price path for the same day
    // argument, so quotes are a pure function of their inputs.
    QuoteModel first(1), second(1);
    const Security& stock = *sharedMarket().find(sharedMarket().stocksOfBoards(kBoardShanghai).front());
    EXPECT_EQ(first.dayPath(stock, 14000)->price, second.dayPath(stock, 14000)->price);
    // A day's path ends at that day's close and starts from the previous one.
    EXPECT_EQ(first.dayPath(stock, 14000)->price.back(), first.closeOf(stock, 14000));
    // The next day's prevClose equals this day's close, so consecutive days chain without gaps.
    EXPECT_EQ(first.dayPath(stock, 14001)->prevClose, first.closeOf(stock, 14000));
}

// The snapshot is taken at 15:30, after the close, so each amount is a whole session's total.
TEST(Market, AmountsAndVolumesCrossTheUnitThresholds) {
    const Market& market = sharedMarket();
    QuoteModel quotes(20160301);
    QuoteSnapshot snapshot(market, quotes, marketMomentAt(*parseShanghaiTime("2026-03-02T15:30")));
    bool belowWan = false, aboveYi = false, indexAboveYi = false;
    for (const auto& security : market.securities()) {
        uint64_t amount = snapshot.quote(security).amount;
        // `belowWan` is set only by a stock whose amount is at least 10000 and under 100000000,
        // `aboveYi` by any stock at or over 100000000 and `indexAboveYi` by any index at or over
        // it; all three must occur somewhere.
        if (security.isStock() && amount < 100000000) belowWan |= amount >= 10000;
        if (security.isStock()) aboveYi |= amount >= 100000000;
        if (security.kind == SecurityKind::Index) indexAboveYi |= amount >= 100000000;
    }
    EXPECT_TRUE(belowWan);
    EXPECT_TRUE(aboveYi);
    EXPECT_TRUE(indexAboveYi);
}

// Each case maps a Shanghai wall-clock moment to the trading date, the minute count `points` and
// the HHMMSS time. 10:30:00 is 60 minutes after the 09:30 open, so points = 1 + 60 = 61; the lunch
// break holds at 120 and 113000, and 13:00 resumes at 121.
TEST(MarketCalendar, MomentsThroughTheWeek) {
    struct Case {
        const char* at;
        uint32_t date;
        int points;
        uint32_t time;
    };
    // A second before the open, a weekend day or a night before the open all fall back to the
    // previous trading day at its full 240 points and 150000.
    const Case cases[] = {
        {"2026-03-02T09:29:59", 20260227, 240, 150000},  // Monday before the open: Friday, closed
        {"2026-03-02T09:30:00", 20260302, 1, 93000},
        {"2026-03-02T10:30:00", 20260302, 61, 103000},
        {"2026-03-02T11:29:30", 20260302, 120, 112900},
        {"2026-03-02T12:00:00", 20260302, 120, 113000},
        {"2026-03-02T13:00:00", 20260302, 121, 130000},
        {"2026-03-02T14:59:59", 20260302, 240, 145900},
        {"2026-03-02T15:00:00", 20260302, 240, 150000},
        {"2026-03-07T10:00:00", 20260306, 240, 150000},  // Saturday: Friday's close
        {"2026-03-09T00:10:00", 20260306, 240, 150000},  // Monday night: still Friday
    };
    // SCOPED_TRACE tags each failure with the input string of its case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        auto moment = marketMomentAt(*parseShanghaiTime(c.at));
        EXPECT_EQ(moment.date, c.date);
        EXPECT_EQ(moment.points, c.points);
        EXPECT_EQ(moment.time, c.time);
    }
    // `ordinal` counts trading days only, so the trading days either side of a weekend differ by
    // one; at an in-session moment sysDate and sysTime equal the wall-clock date and 100000 for
    // 10:00.
    auto monday = marketMomentAt(*parseShanghaiTime("2026-03-02T10:00"));
    auto friday = marketMomentAt(*parseShanghaiTime("2026-02-27T10:00"));
    EXPECT_EQ(monday.ordinal, friday.ordinal + 1);
    EXPECT_EQ(dayOfOrdinal(monday.ordinal), *dayOfDateNumber(20260302));
    EXPECT_EQ(monday.sysDate, 20260302u);
    EXPECT_EQ(monday.sysTime, 100000u);
    // An impossible calendar day or hour parses to an empty result instead of being rolled into a
    // neighbouring value.
    EXPECT_FALSE(parseShanghaiTime("2026-02-30T10:00"));
    EXPECT_FALSE(parseShanghaiTime("2026-03-02T25:00"));
}

// 14:59:00 is 119 minutes after 13:00's point 121, hence 240; a step of 19h31m lands at 10:30 the
// next day, point 61.
TEST(ServerClock, FreezesAndStepsAcrossADay) {
    ServerClock clock;
    clock.freeze(*parseShanghaiTime("2026-03-02T14:59:00"));
    EXPECT_EQ(clock.moment().points, 240);
    EXPECT_EQ(clock.moment().date, 20260302u);
    clock.step(std::chrono::hours(19) + std::chrono::minutes(31));  // Tuesday 10:30
    EXPECT_EQ(clock.moment().date, 20260303u);
    EXPECT_EQ(clock.moment().points, 61);
    // Two reads of now() comparing equal show that no time passes while the clock is frozen.
    EXPECT_EQ(clock.now(), clock.now()) << "a frozen clock stands still";
}

// Unfrozen, the clock reads the zt::TestClock constructed above: 09:29 is before the open, so the
// date is still the previous trading day; two minutes on gives 09:31, point 2; step then adds an
// hour on top, 10:31, point 62.
TEST(ServerClock, FollowsTheTestClockUnlessFrozen) {
    zt::TestClock testClock(*parseShanghaiTime("2026-03-02T09:29:00"));
    ServerClock clock;
    EXPECT_EQ(clock.moment().date, 20260227u);
    testClock.advance(std::chrono::minutes(2));
    EXPECT_EQ(clock.moment().date, 20260302u);
    EXPECT_EQ(clock.moment().points, 2);
    clock.step(std::chrono::hours(1));
    EXPECT_EQ(clock.moment().points, 62);
}

// Day, week and month bars all end at the same Wednesday moment; the newest week bar must be the
// last three day bars together, taking the open of the first and the summed volume of all three.
TEST(Bars, WeekAndMonthBarsGroupTheirDays) {
    const Market& market = sharedMarket();
    QuoteModel quotes(20160301);
    const Security& stock = *market.find(market.stocksOfBoards(kBoardSME).front());
    auto moment = marketMomentAt(*parseShanghaiTime("2026-03-04T10:30"));  // a Wednesday
    auto days = barsOf(quotes, stock, kPeriodDay, moment, moment.ordinal, 30);
    auto weeks = barsOf(quotes, stock, kPeriodWeek, moment, moment.ordinal, 5);
    auto months = barsOf(quotes, stock, kPeriodMonth, moment, moment.ordinal, 3);
    ASSERT_EQ(days.size(), 30u);
    ASSERT_EQ(weeks.size(), 5u);
    ASSERT_EQ(months.size(), 3u);
    // This week so far: Monday to Wednesday.
    EXPECT_EQ(weeks.back().datetime, 20260304u);
    EXPECT_EQ(weeks.back().open, days[days.size() - 3].open);
    EXPECT_EQ(weeks.back().volume, days[days.size() - 3].volume + days[days.size() - 2].volume + days.back().volume);
    EXPECT_EQ(weeks[3].datetime, 20260227u);  // last week ended on Friday
    EXPECT_EQ(months[1].datetime, 20260227u);  // February's last trading day
    EXPECT_EQ(months[0].datetime, 20260130u);
    // A week bar's prevPrice is the previous week bar's closing price, so week bars chain like
    // days.
    EXPECT_EQ(weeks.back().prevPrice, weeks[3].price);
}

// The month before the moment is rebuilt from day bars read here and compared field by field with
// the month bar; running twice makes the second read, which finds the month kept, meet the same
// check.
TEST(Bars, AFinishedMonthIsItsDaysTogetherOnEveryRead) {
    const Market& market = sharedMarket();
    QuoteModel quotes(20160301);
    const Security& stock = *market.find(market.stocksOfBoards(kBoardSME).front());
    auto moment = marketMomentAt(*parseShanghaiTime("2026-03-04T10:30"));
    auto days = barsOf(quotes, stock, kPeriodDay, moment, moment.ordinal, 60);
    for (int read = 0; read < 2; ++read) {  // the second read finds the month kept
        auto february = barsOf(quotes, stock, kPeriodMonth, moment, moment.ordinal, 2).front();
        Bar summed;
        for (const Bar& day : days) {
            // Dividing by 100 drops the day digits, leaving the year and month, so only days of
            // that month are folded in.
            if (day.datetime / 100 != 202602) continue;
            // Zero volume marks the first matching day, which seeds open and low so min compares
            // against a real day's low instead of the Bar's initial value.
            if (summed.volume == 0) {
                summed.open = day.open;
                summed.low = day.low;
            }
            summed.high = std::max(summed.high, day.high);
            summed.low = std::min(summed.low, day.low);
            summed.price = day.price;
            summed.volume += day.volume;
            summed.amount += day.amount;
        }
        // ASSERT rules out a month with no days, where the comparisons below would check nothing
        // meaningful.
        ASSERT_GT(summed.volume, 0u);
        EXPECT_EQ(february.datetime, 20260227u);
        EXPECT_EQ(february.open, summed.open);
        EXPECT_EQ(february.high, summed.high);
        EXPECT_EQ(february.low, summed.low);
        EXPECT_EQ(february.price, summed.price);
        EXPECT_EQ(february.volume, summed.volume);
        EXPECT_EQ(february.amount, summed.amount);
    }
}

// The day, week and month bars of the application's charts are kept from the day they are first
// asked for and taken on from there as the clock moves: to the day's close, the next day, a new week,
// a new month and back to an earlier day. On each of those days each bar of a chart one bar longer
// (its oldest read in passing) is its days as the quotes give them, together, for a stock and a
// sector (whose days since 2026 are its members' summed); a stock listed lately, whose bars are
// shaped apart from its days, has the bars a model that has kept nothing draws.
TEST(Bars, KeptBarsAreTheirDaysTogetherAsTheClockMoves) {
    const Market& market = sharedMarket();
    const Security& stock = *market.find(market.stocksOfBoards(kBoardSME).front());
    const Security& sector = *market.find(market.sectorsOfKind(SectorKind::Region).front());
    const Security& listed = *market.find(market.newListingId());
    // Turns a YYYYMMDD date number into its trading ordinal, the index that wholeDays and dayQuote
    // take.
    auto ordinalOf = [](uint32_t date) { return tradingOrdinal(*dayOfDateNumber(date)); };
    // `kept` is one model used for every moment below, so bars it keeps from an earlier read must
    // still agree later; `afresh` is rebuilt per moment as the reference.
    QuoteModel kept(20160301, &market);
    // The whole days read together are those read one by one, into the days the sector sums.
    const int64_t first = ordinalOf(20251215);
    // A 30-ordinal range read at once through wholeDays must equal dayQuote read day by day, for a
    // stock and for a sector.
    for (const Security* security : {&stock, &sector}) {
        const auto days = kept.wholeDays(*security, first, first + 29);
        ASSERT_EQ(days.size(), 30u);
        for (int64_t ordinal = first; ordinal < first + 30; ++ordinal) {
            const DayQuote& day = days[static_cast<size_t>(ordinal - first)];
            const DayQuote one = kept.dayQuote(*security, ordinal);
            EXPECT_EQ(std::tuple(day.prevClose, day.open, day.high, day.low, day.price, day.volume, day.amount),
                      std::tuple(one.prevClose, one.open, one.high, one.low, one.price, one.volume, one.amount))
                << security->id << " " << ordinal;
        }
    }
    // Renders each bar as one line of numbers, so a mismatch shows as the differing bar in the
    // gtest output.
    auto asText = [](const std::vector<Bar>& bars) {
        std::vector<std::string> lines;
        for (const Bar& b : bars) {
            std::string line;
            for (uint64_t value : {uint64_t{b.datetime}, uint64_t{b.open}, uint64_t{b.high}, uint64_t{b.low}, uint64_t{b.price},
                                   uint64_t{b.prevPrice}, b.volume, b.amount, uint64_t{b.ma5}, uint64_t{b.ma10}, uint64_t{b.ma20}})
                line += std::to_string(value) + " ";
            lines.push_back(line);
        }
        return lines;
    };
    // The order matters: `kept` carries what earlier moments stored, and the last moment goes back
    // to an earlier day.
    for (const char* at : {"2026-03-04T10:30", "2026-03-04T15:30", "2026-03-05T09:31", "2026-03-09T10:00", "2026-04-01T10:00",
                           "2026-03-02T10:30"}) {
        const MarketMoment now = marketMomentAt(*parseShanghaiTime(at));
        QuoteModel afresh(20160301, &market);
        for (uint32_t period : {kPeriodDay, kPeriodWeek, kPeriodMonth}) {
            SCOPED_TRACE(std::string(at) + ", period " + std::to_string(period));
            // For the lately listed security, the kept model must draw the same 200 bars as a
            // model that has kept nothing.
            EXPECT_EQ(asText(barsOf(kept, listed, period, now, now.ordinal, 200)),
                      asText(barsOf(afresh, listed, period, now, now.ordinal, 200)));
            for (const Security* security : {&stock, &sector}) {
                SCOPED_TRACE(security->id);
                // 201 bars are read so that 200 can be checked; the oldest serves only as the
                // lower boundary of the second.
                const auto bars = barsOf(kept, *security, period, now, now.ordinal, 201);
                ASSERT_EQ(bars.size(), 201u);
                ASSERT_EQ(bars.back().datetime, now.date);
                // `days` starts the day after the oldest bar and ends with today's partial day at
                // now.points, so a day's index is its ordinal minus `oldest`.
                const int64_t oldest = ordinalOf(bars.front().datetime) + 1;
                std::vector<DayQuote> days = kept.wholeDays(*security, oldest, now.ordinal - 1);
                days.push_back(kept.dayQuote(*security, now.ordinal, now.points));
                // Each bar but the oldest: the days after the bar before it, to the end of its period.
                for (size_t i = 1; i < bars.size(); ++i) {
                    const Bar& bar = bars[i];
                    const int64_t from = ordinalOf(bars[i - 1].datetime) + 1, to = ordinalOf(bar.datetime);
                    // For a finished bar the next trading day must open a new period, a Monday for
                    // weeks or another year-month for months; the newest bar's period is still
                    // open and skipped.
                    if (to < now.ordinal) {
                        const Days next = dayOfOrdinal(to + 1);
                        if (period == kPeriodWeek) {
                            EXPECT_EQ(std::chrono::weekday(next), std::chrono::Monday) << bar.datetime;
                        } else if (period == kPeriodMonth) {
                            EXPECT_NE(dateNumber(next) / 100, bar.datetime / 100) << bar.datetime;
                        }
                    }
                    Bar together;
                    // If the bar before ends at ordinal 100 and this bar at 105, days 101 to 105
                    // are folded; the first sets open and low, and its prevClose must equal the
                    // bar's prevPrice.
                    for (int64_t ordinal = from; ordinal <= to; ++ordinal) {
                        const DayQuote& day = days[static_cast<size_t>(ordinal - oldest)];
                        if (ordinal == from) {
                            together.open = day.open;
                            together.low = day.low;
                            EXPECT_EQ(bar.prevPrice, day.prevClose) << bar.datetime;
                        }
                        together.high = std::max(together.high, day.high);
                        together.low = std::min(together.low, day.low);
                        together.price = day.price;
                        together.volume += day.volume;
                        together.amount += day.amount;
                    }
                    EXPECT_EQ(std::tuple(bar.open, bar.high, bar.low, bar.price, bar.volume, bar.amount),
                              std::tuple(together.open, together.high, together.low, together.price, together.volume, together.amount))
                        << bar.datetime;
                }
            }
        }
    }
}

}  // namespace
}  // namespace zt::server
