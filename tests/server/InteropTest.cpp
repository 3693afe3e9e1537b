// Every service's reply decodes with the application's own message classes and encodes again to
// the very same bytes; requests built by the application's builders are understood by the server.

#include "ServerTestSupport.h"
#include "messages/CandleStickReply.h"
#include "messages/CandleStickRequest.h"
#include "messages/DynaValueDataReply.h"
#include "messages/DynaValueDataRequest.h"
#include "messages/GoodsTableReply.h"
#include "messages/GoodsTableRequest.h"
#include "messages/IndicatorReply.h"
#include "messages/IndicatorRequest.h"
#include "messages/MarketDateTimeRep.h"
#include "messages/MarketFocusReply.h"
#include "messages/MarketFocusRequest.h"
#include "messages/MinuteLineReply.h"
#include "messages/MinuteLineRequest.h"
#include "messages/PlrReply.h"
#include "messages/PlrRequest.h"
#include "services/ServiceCatalogue.h"

namespace zt::server::test {
namespace {

// Each exchange checks four things. The HTTP status is 200. The application's parser accepts the
// body. Re-encoding the parsed reply gives identical bytes. The server's latest journal entry for
// that service shows it decoded the request. EXPECT is used instead of ASSERT, so the reply is
// returned even after a failure, and later checks still run.
class InteropTest : public ServerTest {
protected:
    template <class Reply>
    Reply exchange(int32_t serviceId, const std::string& body) {
        HttpResult result = client.post(server.serviceUrl(serviceId), body);
        EXPECT_EQ(result.status, 200) << "service " << serviceId;
        Reply reply = Reply::parseFromData(result.body);
        EXPECT_EQ(hexText(reply.data()), hexText(result.body)) << "service " << serviceId;
        auto entries = server.journal().entriesFor(serviceId);
        EXPECT_TRUE(!entries.empty() && entries.back().bodyDecoded) << "service " << serviceId;
        return reply;
    }

    // Uses the first id the market lists for the Shanghai board, so every chart request targets
    // the same security.
    uint32_t stock() const { return server.market().stocksOfBoards(kBoardShanghai).front(); }
};

TEST_F(InteropTest, MarketClockAndSecuritiesTable) {
    auto clock = exchange<MarketDateTimeRep>(kServiceMarketClock, "");
    EXPECT_EQ(clock.curMarketDate(), 20260302u);

    auto table = exchange<GoodsTable_Reply>(
        kServiceGoodsTable, GoodsTable_RequestBuilder().setLastModDateVer(Market::kTemplateVersion).setRecvPos(20).build().data());
    EXPECT_EQ(table.itemMod().size() + table.itemDel().size(), 17u);
    EXPECT_EQ(table.remainSize(), 0u);
    EXPECT_EQ(table.curModDateVer(), Market::kCurrentVersion);
}

TEST_F(InteropTest, QuoteValuesAndMarketFocus) {
    auto request = DynaValueData_RequestBuilder()
                       .setClassType(4)
                       .setGroupType(0)
                       .setGoodsIdArray({1, 1399001, 1399005, 1399006})
                       .setReqFieldsArray({4, -1, -120, -140, -2})
                       .setSortField(-2)
                       .setSortOrder(false)
                       .setReqBegin(0)
                       .setReqSize(4)
                       .setLastUpdateMarketTime(0)
                       .setLastUpdateMarketDate(0)
                       .build();
    // Four goods ids with reqSize 4 must give exactly four rows. The rows are then checked by
    // position, so the order and field layout of the reply matter.
    auto values = exchange<DynaValueData_Reply>(kServiceDynaValueData, request.data());
    ASSERT_EQ(values.quotaValue().size(), 4u);
    EXPECT_EQ(values.quotaValueAtIndex(0).repFieldValue().at(1), "上证指数");
    EXPECT_EQ(values.quotaValueAtIndex(3).repFieldValue().at(4), "1399006");

    auto ranking = DynaValueData_RequestBuilder()
                       .setClassType(1)
                       .setGroupType(0)
                       .setReqFieldsArray({4, -1, -120, -140, 678, -20003, -20001})
                       .setSortField(-140)
                       .setSortOrder(true)
                       .setReqBegin(0)
                       .setReqSize(50)
                       .setLastUpdateMarketTime(0)
                       .setLastUpdateMarketDate(0)
                       .build();
    // With no goods ids and a sort field, the request asks for a ranking of up to 50 rows; only a
    // non-empty answer is required.
    EXPECT_GT(exchange<DynaValueData_Reply>(kServiceDynaValueData, ranking.data()).quotaValue().size(), 0u);

    auto focus = exchange<MarketFocus_Reply>(kServiceMarketFocus, MarketFocus_RequestBuilder()
                                                                       .setLastUpdateMarketTime(0)
                                                                       .setLastUpdateMarketDate(0)
                                                                       .setGroupRankCount(6)
                                                                       .setGoodsRankCount(16)
                                                                       .build()
                                                                       .data());
    // The strong-goods list must hold exactly the goodsRankCount asked for.
    EXPECT_EQ(focus.quotaStrongGoods().size(), 16u);
}

TEST_F(InteropTest, ChartServices) {
    auto line = exchange<MinuteLine_Reply>(kServiceMinuteLine, MinuteLine_RequestBuilder()
                                                                   .setGoodsId(stock())
                                                                   .setLastUpdateMarketDate(20260302)
                                                                   .setLastRecvTime(0)
                                                                   .setRequestMmp(true)
                                                                   .build()
                                                                   .data());
    // A minute-line request with the mmp flag set returns 61 trend points and 20 mmp entries.
    EXPECT_EQ(line.trendLine().size(), 61u);
    EXPECT_EQ(line.mmp().size(), 20u);

    for (uint32_t period : {15u, 30u, 60u, 100u, 101u, 102u}) {
        auto candles = exchange<CandleStick_Reply>(kServiceCandleStick, CandleStick_RequestBuilder()
                                                                            .setGoodsId(stock())
                                                                            .setReqBegin(period >= 100 ? 20260302 : 0)
                                                                            .setReqSize(200)
                                                                            .setLastUpdateMarketTime(0)
                                                                            .setReqMa(7)
                                                                            .setReqPeriod(period)
                                                                            .build()
                                                                            .data());
        EXPECT_EQ(candles.kLines().size(), 200u) << period;

        auto points = exchange<plr_reply>(
            kServicePlr, plr_requestBuilder().setGoodsId(stock()).setReqPeriod(period).setLastUpdateMarketTime(0).build().data());
        EXPECT_GT(points.plrItemArray().size(), 0u) << period;
    }
    // An empty request body still gets a 200 reply that decodes and re-encodes, with an empty
    // point list.
    EXPECT_EQ(exchange<plr_reply>(kServicePlr, "").plrItemArray().size(), 0u);

    // Indicator ids 2 through 7 on cycle 101 must each return at least three lines.
    for (uint32_t indicator = 2; indicator <= 7; ++indicator) {
        auto lines = exchange<Indicator_Reply>(
            kServiceIndicator, Indicator_RequestBuilder().setGoodsId(stock()).setIndicatorId(indicator).setCycle(101).build().data());
        EXPECT_GE(lines.lines().size(), 3u) << indicator;
    }
}

TEST_F(InteropTest, FaultyRepliesFailTheApplicationsDecoder) {
    // Each fault mode is set on the clock service in turn. The posts do not check the status, so
    // even a refused reply's body reaches the decoder, which must throw.
    server.faults().set(kServiceMarketClock, {.missingRequiredField = true});
    EXPECT_ANY_THROW(MarketDateTimeRep::parseFromData(client.post(server.serviceUrl(kServiceMarketClock), "").body));
    server.faults().set(kServiceMarketClock, {.undecodableBody = true});
    EXPECT_ANY_THROW(MarketDateTimeRep::parseFromData(client.post(server.serviceUrl(kServiceMarketClock), "").body));
    server.faults().set(kServiceMarketClock, {.refuse = true});
    EXPECT_ANY_THROW(MarketDateTimeRep::parseFromData(client.post(server.serviceUrl(kServiceMarketClock), "").body));
}

}  // namespace
}  // namespace zt::server::test
