// The detail view model: request bodies, how each reply is merged, and the failures, against the
// local quote server where the order of events matters.

#include "DetailTestSupport.h"

#include "detail/StockDataView.h"
#include "messages/CandleStickRequest.h"
#include "messages/DynaValueDataRequest.h"
#include "messages/IndicatorReply.h"
#include "messages/PlrReply.h"
#include "server/FaultSwitches.h"
#include "server/services/StockInfoServices.h"
#include "ui/ColorCustom.h"

#include <gtest/gtest.h>

namespace zt {
namespace {

using test::DetailTest;

// Builds a minute-line reply for 600000 with close 10000 and one point per given time, all points
// sharing price, average, volume and amount, so the merge tests vary only the times and the market
// date.
MinuteLine_Reply minuteReply(std::vector<std::uint32_t> times, std::uint32_t date = 20260302) {
    auto builder = MinuteLine_Reply::builder().setClose(10000).setMarketDate(date).setGoodsId(600000);
    for (auto time : times)
        builder.addTrendLine(
            MinuteLine_ReplyMinuteData::builder().setTime(time).setPrice(10000).setAve(10000).setVolume(100).setAmount(1000000).build());
    return builder.build();
}

// Builds a quote reply with one entry per id and value list; the total size is the number of
// entries, and the update time, 103000 by default, is what the quote test later reads back through
// vm->time().
DynaValueData_Reply quoteReply(std::vector<std::pair<std::uint32_t, std::vector<std::string>>> entries, std::uint32_t time = 103000) {
    auto builder = DynaValueData_Reply::builder()
                       .setCurUpdateMarketDate(20260302)
                       .setCurUpdateMarketTime(time)
                       .setRepBegin(0)
                       .setTotalSize(static_cast<std::uint32_t>(entries.size()))
                       .setSortField(-2)
                       .setSortOrder(false);
    for (auto& [id, values] : entries) {
        auto entry = DynaValueData_ReplyDynaQuota::builder().setGoodsId(id);
        for (auto& value : values) entry.addRepFieldValue(value);
        builder.addQuotaValue(entry.build());
    }
    return builder.build();
}

// A model carrying only its id, for the tests that run without the server fixture.
GoodsModelPtr goodsOf(std::uint32_t id) {
    auto g = std::make_shared<GoodsModel>();
    g->setGoodsId(id);
    return g;
}

// Runs a command's execution to its end; its error, if any.
template <class Output>
std::optional<Error> run(Command<Unit, Output>& command) {
    // The command is subscribed, the main loop is polled for up to 20 seconds, and a final drain
    // lets work posted after completion land before the caller checks; a run that neither fails
    // nor completes within that time also returns no error.
    std::optional<Error> failure;
    bool done = false;
    // The error handler uses the comma operator to record the error and mark the run done in one
    // statement.
    command.execute().subscribe([](const Output&) {}, [&](const Error& e) { failure = e, done = true; }, [&] { done = true; });
    test::waitFor([&] { return done; }, std::chrono::seconds(20));
    MainLoop::shared().drain();
    return failure;
}

TEST(DetailViewModelMergeTest, MinuteLineGrowsWithNewerPointsAndStartsAgainOnANewDay) {
    auto vm = GoodsDetailDataViewModel::initWithModel(goodsOf(600000));
    struct Step {
        std::vector<std::uint32_t> times;
        std::uint32_t date;
        std::size_t count;
        std::uint32_t last;
    };
    // Traced: the first reply stores three points ending at 93200; the second repeats 93100 and
    // 93200, so only 93300 is added, giving 3 + 1 = 4; the empty third leaves both unchanged; the
    // fourth has a new market date, so the store restarts with just its two points.
    const Step steps[] = {
        {{93000, 93100, 93200}, 20260302, 3, 93200},   // first reply: every point
        {{93100, 93200, 93300}, 20260302, 4, 93300},   // repeats up to the last stored time: only the newer one
        {{}, 20260302, 4, 93300},                       // an empty reply keeps the time asked from
        {{93000, 93100}, 20260303, 2, 93100},           // the next market day starts again
    };
    // For each step the view model's count and the chart model's point count must agree, and the
    // close of 10000 must read back as 10.0.
    for (const auto& step : steps) {
        vm->didReceivedKLineDataMessageCommon(minuteReply(step.times, step.date));
        EXPECT_EQ(vm->minuteCount(), step.count);
        EXPECT_EQ(vm->lastUpdateTime(), step.last);
        ASSERT_TRUE(vm->stockKLineModel());
        EXPECT_EQ(vm->stockKLineModel()->sourceCount(), step.count);
        EXPECT_DOUBLE_EQ(vm->stockKLineModel()->previousValue(), 10.0);
    }
    // A model drawn earlier keeps its own points.
    auto drawn = vm->stockKLineModel();
    vm->didReceivedKLineDataMessageCommon(minuteReply({93200}, 20260303));
    EXPECT_EQ(drawn->sourceCount(), 2u);
    EXPECT_EQ(vm->stockKLineModel()->sourceCount(), 3u);
    EXPECT_FALSE(drawn->pbarray());  // the book only in detail mode
}

// The minute periods share one slot: points of a minute period land only while the slot holds that
// period's candles, whenever they were asked for; a day's land on the day whatever the slot holds.
TEST(DetailViewModelMergeTest, MinutePointsLandOnlyOnTheirOwnPeriodsCandles) {
    auto vm = GoodsDetailDataViewModel::initWithModel(goodsOf(600000));
    // An empty candle reply: only the period passed with it matters, since it decides which period
    // the shared slot holds.
    const auto candles = CandleStick_Reply::builder().setRepBegin(0).setTotalSize(0).setCurUpdateMarketTime(0).build();
    auto points = [](std::uint32_t time) {
        return plr_reply::builder().setUpdateMarketTime(0).addPlrItemArray(plr_replyplr_item::builder().setDatetime(time).setBsFlag("1").build()).build();
    };
    // The points helper puts the period number in the first point's datetime, so the value read
    // here names the period whose reply landed.
    auto pointsOn = [](const std::shared_ptr<KLineModel>& model) {
        return model && model->plrArray() ? std::optional<std::uint32_t>(model->plrArray()->front().datetime()) : std::nullopt;
    };
    // Slot holds 60-minute candles: the 30-minute points are dropped, then the 60-minute ones
    // land.
    vm->didReceivedCandleStickDateMessageCommon(candles, 60);
    vm->didReceivedPLRDateMessageCommon(points(30), 30);
    EXPECT_EQ(pointsOn(vm->kHourLineData()), std::nullopt) << "30-minute points on 60-minute candles";
    vm->didReceivedPLRDateMessageCommon(points(60), 60);
    EXPECT_EQ(pointsOn(vm->kHourLineData()), 60u);

    // The slot moves to 30-minute candles, so a later 60-minute reply no longer lands; day candles
    // (100) go to their own model, leaving the slot on 30, so 100 points land on the day and 30
    // points on the slot.
    vm->didReceivedCandleStickDateMessageCommon(candles, 30);
    vm->didReceivedPLRDateMessageCommon(points(60), 60);
    EXPECT_EQ(pointsOn(vm->kHourLineData()), std::nullopt) << "60-minute points on 30-minute candles";
    vm->didReceivedCandleStickDateMessageCommon(candles, 100);
    vm->didReceivedPLRDateMessageCommon(points(100), 100);
    vm->didReceivedPLRDateMessageCommon(points(30), 30);
    EXPECT_EQ(pointsOn(vm->kHourLineData()), 30u);
    EXPECT_EQ(pointsOn(vm->kDaylineData()), 100u);
}

// Indicator lines of a minute period land, as its points do, only while the shared slot holds that
// period's candles; the screens read no kept model of a minute period the slot does not hold.
TEST(DetailViewModelMergeTest, MinuteIndicatorLinesLandOnlyOnTheirOwnPeriodsCandles) {
    auto vm = GoodsDetailDataViewModel::initWithModel(goodsOf(600000));
    const auto candles = CandleStick_Reply::builder().setRepBegin(0).setTotalSize(0).setCurUpdateMarketTime(0).build();
    // Each reply names indicator 3 and one line, with the cycle set to the period it answers.
    auto lines = [](std::uint32_t cycle) {
        return Indicator_Reply::builder().setGoodsId(600000).setIndicatorId(3).setCycle(cycle)
            .addLines(line::builder().setName("K").setType(0).build()).build();
    };
    // With 30-minute candles in the slot, 15-minute lines are dropped and no model is kept for
    // period 15; period 30 resolves to the slot itself, and its own lines land, setting typeIdx to
    // the reply's indicator id 3.
    vm->didReceivedCandleStickDateMessageCommon(candles, 30);
    vm->didReceivedIndicatorDateMessageCommon(lines(15), 15);
    EXPECT_FALSE(vm->kHourLineData()->indicatorArray()) << "15-minute lines on 30-minute candles";
    EXPECT_FALSE(vm->modelForPeriod(15));
    EXPECT_EQ(vm->modelForPeriod(30), vm->kHourLineData());
    vm->didReceivedIndicatorDateMessageCommon(lines(30), 30);
    ASSERT_TRUE(vm->kHourLineData()->indicatorArray());
    EXPECT_EQ(vm->kHourLineData()->typeIdx(), 3);
}

TEST(DetailViewModelMergeTest, QuoteEntriesGoWhereTheirCountAndKindSay) {
    const std::vector<std::string> fifteen = {"12340", "-120", "-98", "12000", "12500", "11900", "555", "321",
                                              "1500", "200", "99999", "523", "1020", "8888", "7777"};
    struct Case {
        std::uint32_t id;
        bool detail;
        std::uint32_t entryId;
        std::vector<std::string> values;
        double price;
        std::int64_t volume, PE, PB, ZDF;
    };
    // Traced against the fifteen values: a stock reads price from the first, ZDF from the third,
    // volume from the seventh, PE from the ninth and PB from the tenth; an index takes the twelfth
    // and thirteenth into PE and PB and the fifteenth as volume; the four-value detail entry gives
    // price from the first and ZDF from the fourth.
    const Case cases[] = {
        {600000, false, 600000, fifteen, 12340, 555, 1500, 200, -98},
        {1, false, 1, fifteen, 12340, 7777, 523, 1020, -98},           // an index: rising and falling counts, amount
        {600000, false, 600000, {"12340", "500", "12000"}, 0, 0, 0, 0, 0},  // 3 values without detail: skipped
        {600000, true, 600000, fifteen, 0, 0, 0, 0, 0},                 // 15 values in detail mode: skipped
        {600000, false, 600036, fifteen, 0, 0, 0, 0, 0},                // another security's entry: skipped
        {600000, true, 600000, {"12340", "900000", "12000", "-98"}, 12340, 0, 0, 0, -98},  // volume kept out of the net flow
    };
    // A fresh view model per case, so a skipped entry leaves every field at zero; the reply's
    // update time is stored even when the entry is skipped.
    for (const auto& c : cases) {
        auto vm = GoodsDetailDataViewModel::initWithModel(goodsOf(c.id));
        vm->setIsDetail(c.detail);
        vm->didReceivedDynamicMessageCommon(quoteReply({{c.entryId, c.values}}));
        const auto& m = *vm->model();
        EXPECT_EQ(m.price(), c.price) << c.id << c.detail;
        EXPECT_EQ(m.volume(), c.volume) << c.id << c.detail;
        EXPECT_EQ(m.PE(), c.PE) << c.id;
        EXPECT_EQ(m.PB(), c.PB) << c.id;
        EXPECT_EQ(m.ZDF(), c.ZDF) << c.id;
        EXPECT_EQ(vm->time(), 103000u);
    }
}

TEST(DetailViewModelMergeTest, ConstituentEntryOfThreeValuesFailsAndKeepsTheList) {
    auto vm = GoodsDetailDataViewModel::initWithModel(goodsOf(1));
    // Each constituent entry has five values; for the second, the third value 12000 becomes the
    // price and the fourth, -50, the ZDF.
    vm->didReceivedStockTableMessageCommon(quoteReply({{1, {"上证指数", "1", "3200000", "120", "380"}}, {600000, {"x", "600000", "12000", "-50", "-6"}}}));
    ASSERT_EQ(vm->goodsArray().size(), 2u);
    EXPECT_EQ(vm->goodsArray()[1]->price(), 12000);
    EXPECT_EQ(vm->goodsArray()[1]->ZDF(), -50);
    // A three-value entry must throw and leave the two stored rows as they were.
    EXPECT_ANY_THROW(vm->didReceivedStockTableMessageCommon(quoteReply({{600036, {"x", "600036", "9000"}}})));
    EXPECT_EQ(vm->goodsArray().size(), 2u);
}

TEST(DetailViewModelMergeTest, RequestBodies) {
    // Setting the market date fixes the begin date the day-period candle request below must carry.
    MarketDateTimeManager::sharedMarketDateTimeManager().setCurrentMarketDate(20260302);
    // An index lists the 13 main indices, whatever index it is; a 2002xxx sector sends class 1 and itself.
    auto index = GoodsDetailDataViewModel::initWithModel(goodsOf(1399001));
    // Any index asks for class 4 with 13 ids, its own id in the second place, sort field -140 in
    // the true order and 20 rows.
    const auto indexBytes = *index->packStockTableParameters();
    auto list = DynaValueData_Request::parseFromData(std::string(indexBytes.begin(), indexBytes.end()));
    EXPECT_EQ(list.classType(), 4u);
    EXPECT_EQ(list.goodsId().size(), 13u);
    EXPECT_EQ(list.goodsId()[1], 1399001u);
    EXPECT_EQ(list.sortField(), -140);
    EXPECT_TRUE(list.sortOrder());
    EXPECT_EQ(list.reqSize(), 20u);
    // A sector id asks for class 1 with itself as the group; an ordinary stock has no constituent
    // list, so no body is packed.
    auto sector = GoodsDetailDataViewModel::initWithModel(goodsOf(2002015));
    auto bytes = *sector->packStockTableParameters();
    auto sectorList = DynaValueData_Request::parseFromData(std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(sectorList.classType(), 1u);
    EXPECT_EQ(sectorList.groupType(), 2002015u);
    EXPECT_FALSE(GoodsDetailDataViewModel::initWithModel(goodsOf(600000))->packStockTableParameters());

    // Minute periods from the start, the others up to today.
    auto stock = GoodsDetailDataViewModel::initWithModel(goodsOf(600000));
    // Period 30 asks from 0 and period 100 from the market date set above; both ask for 200
    // candles and 7 in reqMa.
    for (auto [period, begin] : {std::pair{30u, 0u}, std::pair{100u, 20260302u}}) {
        stock->setReqPeriod(period);
        auto body = stock->packCandleStickParameters();
        auto request = CandleStick_Request::parseFromData(std::string(body.begin(), body.end()));
        EXPECT_EQ(request.reqBegin(), begin) << period;
        EXPECT_EQ(request.reqSize(), 200);
        EXPECT_EQ(request.reqMa(), 7u);
    }
    // With period 0 the points request packs an empty body.
    stock->setReqPeriod(0);
    EXPECT_TRUE(stock->packPLRParameters().empty());

    // News of tab 1 for a Shenzhen stock: the id with its offset; the assessment by its six digits.
    auto shenzhen = GoodsDetailDataViewModel::initWithModel(goodsOf(1000001));
    shenzhen->setInfoIdx(1);
    const auto news = shenzhen->packNewsInfoParameters();
    EXPECT_EQ(news["cls"], "个股公告");
    EXPECT_EQ(news["stock"], "1000001");
    EXPECT_EQ(news["direction"], 1);
    EXPECT_EQ(news["sortid"], 0);
    const auto assess = shenzhen->packAssessParameters();
    EXPECT_EQ(assess["info"][0]["goodsid"], "000001");
    // The assessment keys append the same six digits, 000001 here, taken from 1000001 as the id
    // sent.
    EXPECT_EQ(assess["info"][0]["keys"], (Value{"Zentar_StockDes_All000001", "sdstockscoreex000001"}));
}

TEST(DetailQuoteHeaderTest, TextsAndColoursByKind) {
    struct Case {
        std::uint32_t id;
        std::int64_t ZDF, zhangDie, PE, PB;
        const char *price, *info, *left, *right;
        Color color;
    };
    // Traced: price 12340 shows as 12.34; ZDF -123 shows as -1.23% with a down arrow and zhangDie
    // -450 as -0.45; a rise is drawn in C1Color, a fall in C2Color, and no change, or an id of 0,
    // in T2Color; ids 1 and 2001001 label PE and PB as rising and falling counts.
    const Case cases[] = {
        {0, 0, 0, 0, 0, "--", "--  --", "市盈: 0.00", "市净: 0.00", T2Color()},
        {600000, -123, -450, 0, 0, "12.34", "↓-1.23%  -0.45", "市盈: 0.00", "市净: 0.00", C2Color()},
        {600000, 123, 450, 0, 0, "12.34", "↑1.23%  0.45", "市盈: 0.00", "市净: 0.00", C1Color()},
        {600000, 0, 0, 0, 0, "12.34", "0.00%  0.00", "市盈: 0.00", "市净: 0.00", T2Color()},
        {1, 10, 5, 523, 1020, "12.34", "↑0.10%  0.01", "上涨: 523", "下跌: 1020", C1Color()},
        {2001001, 10, 5, 7, 9, "12.34", "↑0.10%  0.01", "上涨: 7", "下跌: 9", C1Color()},
    };
    // A new header each case, so no text carries over; the open label stays T2Color whatever the
    // change, and isZS is checked false in every case, the index ones included.
    for (const auto& c : cases) {
        StockDataView header({0, 0, 320, 120});
        auto g = goodsOf(c.id);
        g->setPrice(12340);
        g->setZDF(c.ZDF);
        g->setZhangDie(c.zhangDie);
        g->setPE(c.PE);
        g->setPB(c.PB);
        header.configWithGoodsBean(g);
        EXPECT_EQ(header.priceLabel()->text(), c.price) << c.id;
        EXPECT_EQ(header.infoLabel()->text(), c.info) << c.id;
        EXPECT_EQ(header.PELabel()->text(), c.left) << c.id;
        EXPECT_EQ(header.PBLabel()->text(), c.right) << c.id;
        EXPECT_EQ(header.infoLabel()->textColor(), c.color) << c.id;
        EXPECT_EQ(header.priceLabel()->textColor(), c.color) << c.id;
        EXPECT_EQ(header.openLabel()->textColor(), T2Color()) << c.id;
        header.configWithGoodsBean(nullptr);  // keeps the texts
        EXPECT_EQ(header.infoLabel()->text(), c.info);
        EXPECT_FALSE(header.isZS());
    }
}

// ---- against the server

TEST_F(DetailTest, LateRepliesLandInThePeriodTheyWereAskedFor) {
    // Day and week are loaded first so both models exist before any reply is delayed.
    auto vm = GoodsDetailDataViewModel::initWithModel(goods(600000));
    vm->setReqPeriod(100);
    ASSERT_FALSE(run(vm->loadCandleStickCommand()));
    vm->setReqPeriod(101);
    ASSERT_FALSE(run(vm->loadCandleStickCommand()));
    ASSERT_TRUE(vm->kDaylineData() && vm->kWeeklineData());

    // Every candle, points and indicator reply now arrives 300 ms late, leaving time to change
    // period before it lands.
    server::Fault slow;
    slow.delay = std::chrono::milliseconds(300);
    for (int service : {kServiceCandleStick, kServicePlr, kServiceIndicator}) server().faults().set(service, slow);
    // Asked for the day; the user moves to the week before the replies come.
    vm->setReqPeriod(100);
    auto candles = vm->loadCandleStickCommand().execute();
    vm->setReqPeriod(101);
    // The week model is captured after switching; if the late day reply had been merged into the
    // current period, this pointer would change.
    auto weekBefore = vm->kWeeklineData();
    bool done = false;
    candles.subscribe([](const Unit&) {}, [&](const Error&) { done = true; }, [&] { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    MainLoop::shared().drain();
    EXPECT_EQ(vm->kWeeklineData(), weekBefore);

    // Points and indicator lines are asked while on the day, then the period moves to the week
    // before they land; both must reach the day model, giving it points and typeIdx 3, while the
    // week keeps none and typeIdx 0.
    vm->setReqPeriod(100);
    auto points = vm->loadPLRCommand().execute();
    auto indicator = vm->requestIndicator(3);
    vm->setReqPeriod(101);
    done = false;
    bool indicatorDone = false;
    points.subscribe([](const Unit&) {}, [&](const Error&) { done = true; }, [&] { done = true; });
    auto sub = indicator.subscribe([](const Unit&) {}, [&](const Error&) { indicatorDone = true; }, [&] { indicatorDone = true; });
    ASSERT_TRUE(waitFor([&] { return done && indicatorDone; }));
    MainLoop::shared().drain();
    EXPECT_TRUE(vm->kDaylineData()->plrArray());
    EXPECT_FALSE(vm->kWeeklineData()->plrArray());
    EXPECT_EQ(vm->kDaylineData()->typeIdx(), 3);
    EXPECT_EQ(vm->kWeeklineData()->typeIdx(), 0);
}

TEST_F(DetailTest, UnusableNewsAndAssessmentRepliesFailAndKeepTheLists) {
    auto vm = GoodsDetailDataViewModel::initWithModel(goods(600000));
    // Successful first loads give the baseline: some news, six assessment sections and at least 13
    // levels.
    vm->setInfoIdx(0);
    ASSERT_FALSE(run(vm->loadNewsInfoCommand()));
    ASSERT_FALSE(run(vm->loadAssessStockCommand()));
    const auto news = vm->newsArray().size();
    ASSERT_GT(news, 0u);
    ASSERT_EQ(vm->assessArray().size(), 6u);
    EXPECT_GE(vm->levelArray().size(), 13u);
    // Three kinds of broken reply: an empty text, text that is not JSON and a body that cannot be
    // decoded.
    for (int variant = 0; variant < 3; ++variant) {
        server::Fault fault;
        if (variant == 0) fault.emptyText = true;
        if (variant == 1) fault.nonJsonText = true;
        if (variant == 2) fault.undecodableBody = true;
        server().faults().set(kServiceStockNews, fault);
        server().faults().set(kServiceAssessStock, fault);
        // Each broken reply must fail both commands with code -1000 and the same message, and
        // leave the lists loaded earlier at their sizes.
        for (auto failure : {run(vm->loadNewsInfoCommand()), run(vm->loadAssessStockCommand())}) {
            ASSERT_TRUE(failure) << variant;
            EXPECT_EQ(failure->code(), -1000);
            EXPECT_EQ(failure->message(), "未知错误");
        }
        EXPECT_EQ(vm->newsArray().size(), news);
        EXPECT_EQ(vm->assessArray().size(), 6u);
    }
    // The token never reaches the journal.
    for (int service : {kServiceStockNews, kServiceAssessStock})
        for (const auto& body : requestsOf(service)) EXPECT_EQ(body.find(UserAccountManager::sharedUserAccountManager().account()->token()), std::string::npos) << body;
}

TEST_F(DetailTest, AssessmentFixturesOfTheServer) {
    // One stock of each fixture.
    std::map<server::AssessmentFixture, std::uint32_t> found;
    // The market's stocks are grouped by the server's assessment fixture, keeping the first id of
    // each; exactly four fixtures must turn up.
    for (const auto& security : server().market().securities())
        if (security.isStock()) found.emplace(server::assessmentFixtureOf(security.id), security.id);
    ASSERT_EQ(found.size(), 4u);
    struct Expect {
        server::AssessmentFixture fixture;
        std::size_t sections;
        std::size_t levels;
    };
    // Sections and levels expected per fixture: full gives 6 and 14, no score 6 and 0, score
    // without sections 0 and 14, and a short score 6 and 11.
    for (auto e : {Expect{server::AssessmentFixture::Full, 6, 14}, Expect{server::AssessmentFixture::WithoutScore, 6, 0},
                   Expect{server::AssessmentFixture::ScoreWithoutSections, 0, 14}, Expect{server::AssessmentFixture::ShortScore, 6, 11}}) {
        auto vm = GoodsDetailDataViewModel::initWithModel(goods(found[e.fixture]));
        ASSERT_FALSE(run(vm->loadAssessStockCommand()));
        EXPECT_EQ(vm->assessArray().size(), e.sections) << found[e.fixture];
        EXPECT_EQ(vm->levelArray().size(), e.levels) << found[e.fixture];
        // Whenever sections exist, the second one's title is checked.
        if (!vm->assessArray().empty()) { EXPECT_EQ(vm->assessArray()[1]->assessBean()->title(), "消息评测"); }
    }
    // An unknown security: empty answers, not failures.
    auto unknown = GoodsDetailDataViewModel::initWithModel(goods(699999));
    unknown->setInfoIdx(0);
    EXPECT_FALSE(run(unknown->loadAssessStockCommand()));
    EXPECT_FALSE(run(unknown->loadNewsInfoCommand()));
    EXPECT_TRUE(unknown->assessArray().empty());
    EXPECT_TRUE(unknown->newsArray().empty());
}

}  // namespace
}  // namespace zt
