// The worked encodings of the message schemas, each checked both ways: the built message encodes
// to the bytes, and the bytes decode to an equal message that encodes to them again.

#include <gtest/gtest.h>

#include <string>

#include "HexBytes.h"
#include "messages/CandleStickRequest.h"
#include "messages/CorvessaListRequest.h"
#include "messages/DynaValueDataReply.h"
#include "messages/DynaValueDataRequest.h"
#include "messages/GlobalMessage.h"
#include "messages/GoodsTableReply.h"
#include "messages/GoodsTableRequest.h"
#include "messages/GroupTrendReply.h"
#include "messages/GroupTrendRequest.h"
#include "messages/IndicatorReply.h"
#include "messages/IndicatorRequest.h"
#include "messages/MarketFocusRequest.h"
#include "messages/MinuteLineReply.h"
#include "messages/MinuteLineRequest.h"
#include "messages/PlrReply.h"
#include "messages/PlrRequest.h"

using zt::test::hexBytes;
using zt::test::toHex;

namespace {

// `complete`: the message passes the required check, so parseFromData must accept the bytes too.
template <class M>
void expectBothWays(const M& message, const std::string& hex, bool complete = true) {
    // The trace names the message class on every failure, since this helper is shared by all tests
    // below. Decoding goes through builder().mergeFromData and buildPartial, which skip the
    // required check, so incomplete messages can still be compared and re-encoded.
    SCOPED_TRACE(message.messageName());
    EXPECT_EQ(toHex(message.data()), hex);
    // serializedSize must agree with the byte count of the expected encoding, not just with
    // data().
    EXPECT_EQ(message.serializedSize(), static_cast<int32_t>(hexBytes(hex).size()));
    M decoded = M::builder().mergeFromData(hexBytes(hex)).buildPartial();
    EXPECT_EQ(decoded, message) << decoded.description();
    EXPECT_EQ(toHex(decoded.data()), hex);
    if (complete) {
        // Only a complete message can pass parseFromData, which applies the required check and
        // throws otherwise.
        EXPECT_EQ(M::parseFromData(hexBytes(hex)), message);
    }
}

// -9999 sign-extended to 64 bits always takes ten varint bytes: the low seven bits 0x71 give F1,
// the next seven 0x31 give B1, and the rest are all ones.
const char* kMinus9999 = "F1 B1 FF FF FF FF FF FF FF 01";

}  // namespace

TEST(WireVectors, EnvelopeAndSecuritiesTable) {
    expectBothWays(MessageCommonBuilder().setMsgData("{}").build(), "0A 02 7B 7D");
    expectBothWays(MessageCommonBuilder().setMsgData("").build(), "0A 00");
    std::string text200(200, 'x');
    // A 200-byte text needs a two-byte length: 200 = 1*128 + 72, so C8 (72 with the continuation
    // bit) then 01.
    EXPECT_EQ(toHex(MessageCommonBuilder().setMsgData(text200).build().data().substr(0, 3)), "0A C8 01");

    // 300 = 2*128 + 44 encodes as AC 02.
    expectBothWays(GoodsTable_RequestBuilder().setLastModDateVer(300).buildPartial(), "08 AC 02");
    expectBothWays(GoodsTable_RequestBuilder().setLastModDateVer(0).setRecvPos(0).build(), "08 00 10 00");
    // The nested row is written as field 3, length-delimited, with its own five-byte length.
    expectBothWays(GoodsTable_ReplyBuilder()
                       .addItemMod(GoodsTable_ReplyGoodsTableBuilder().setGoodsId(1).setGoodsName("A").build())
                       .setCurModDateVer(5)
                       .setCurUpdateMarketDate(7)
                       .build(),
                   "1A 05 08 01 12 01 41 28 05 38 07");
}

TEST(WireVectors, QuoteValues) {
    // The ids go out as one packed run: length 03 covers 01 and AC 02.
    expectBothWays(DynaValueData_RequestBuilder().setGoodsIdArray({1, 300}).buildPartial(), "1A 03 01 AC 02", false);
    // -1 takes ten bytes, so the packed run length is 0B = 1 + 10.
    expectBothWays(DynaValueData_RequestBuilder().setReqFieldsArray({4, -1}).buildPartial(),
                   "22 0B 04 FF FF FF FF FF FF FF FF FF 01", false);
    // The array setters take vectors of other integer types and convert them. sortOrder false is
    // still written as 30 00 because it was set.
    expectBothWays(DynaValueData_RequestBuilder()
                       .setClassType(4)
                       .setGroupType(0)
                       .setGoodsIdArray(std::vector<long>{1})
                       .setReqFieldsArray(std::vector<long long>{4, -140})
                       .setSortField(-2)
                       .setSortOrder(false)
                       .setReqBegin(0)
                       .setReqSize(1)
                       .setLastUpdateMarketTime(0)
                       .setLastUpdateMarketDate(0)
                       .build(),
                   "08 04 10 00 1A 01 01 22 0B 04 F4 FE FF FF FF FF FF FF FF 01 28 FE FF FF FF FF FF FF FF FF 01 "
                   "30 00 38 00 40 01 48 00 50 00");
    // A class form: no field 3 at all; field ids right after field 2.
    EXPECT_EQ(toHex(DynaValueData_RequestBuilder().setClassType(1).setGroupType(0).setReqFieldsArray({4}).buildPartial().data()),
              "08 01 10 00 22 01 04");
    // Negative sortField keeps the ten-byte sign-extended form.
    expectBothWays(DynaValueData_RequestBuilder().setSortField(-9999).buildPartial(), std::string("28 ") + kMinus9999, false);

    // One quote row (field 4, length 0A) holding goodsId 1 and the two texts "10" and "-5"; 38 C8
    // D6 05 is 93000 and 48 FE...01 is -2.
    std::string reply = "22 0A 08 01 12 02 31 30 12 02 2D 35 28 00 30 01 38 C8 D6 05 40 00 48 FE FF FF FF FF FF FF FF FF 01 50 00";
    // All required fields are present here, so parseFromData must succeed.
    DynaValueData_Reply decoded = DynaValueData_Reply::parseFromData(hexBytes(reply));
    ASSERT_EQ(decoded.quotaValue().size(), 1u);
    EXPECT_EQ(decoded.quotaValueAtIndex(0).goodsId(), 1u);
    EXPECT_EQ(decoded.quotaValueAtIndex(0).repFieldValue(), (std::vector<std::string>{"10", "-5"}));
    EXPECT_EQ(decoded.repBegin(), 0u);
    EXPECT_EQ(decoded.totalSize(), 1u);
    EXPECT_EQ(decoded.curUpdateMarketTime(), 93000u);
    EXPECT_EQ(decoded.curUpdateMarketDate(), 0u);
    EXPECT_EQ(decoded.sortField(), -2);
    EXPECT_FALSE(decoded.sortOrder());
    expectBothWays(decoded, reply);
}

// Dates and ids use multi-byte varints: 1000001 is C1 84 3D, 20150527 is FF F1 CD 09.
TEST(WireVectors, MinuteLine) {
    expectBothWays(MinuteLine_RequestBuilder()
                       .setGoodsId(1000001)
                       .setLastUpdateMarketDate(20150527)
                       .setLastRecvTime(93000)
                       .setRequestMmp(true)
                       .build(),
                   "08 C1 84 3D 10 FF F1 CD 09 18 C8 D6 05 20 01");
    // A field set to false is still written, because the has-flag decides, not the value.
    expectBothWays(MinuteLine_RequestBuilder().setRequestMmp(false).buildPartial(), "20 00", false);

    // Each call returns a fresh builder, since a builder is spent once build has run.
    auto reply = [] {
        return MinuteLine_ReplyBuilder()
            .addTrendLine(MinuteLine_ReplyMinuteDataBuilder()
                              .setTime(93500)
                              .setPrice(10500)
                              .setAve(10510)
                              .setVolume(12345)
                              .setAmount(0)
                              .build())
            .setClose(10500)
            .setGoodsId(1000001)
            .setMarketDate(20150527);
    };
    // The trend line (field 6) comes before close, goodsId and marketDate even though it was added
    // first only by chance: encoding follows field numbers. amount 0 is written as 28 00 because
    // it was set.
    const std::string hex = "32 0F 08 BC DA 05 10 84 52 18 8E 52 20 B9 60 28 00 38 84 52 40 C1 84 3D 48 FF F1 CD 09";
    expectBothWays(reply().build(), hex);
    // mmp is appended as an unpacked field 10 after the rest; 10500 = 82*128 + 4 gives 84 52.
    expectBothWays(reply().addMmp(10500).build(), hex + " 50 84 52");
}

TEST(WireVectors, CandlesPointsAndIndicators) {
    // Setter order differs from output: reqPeriod (field 5) is written before lastUpdateMarketTime
    // (field 6) and reqMa (field 7).
    expectBothWays(CandleStick_RequestBuilder()
                       .setGoodsId(600000)
                       .setReqBegin(0)
                       .setReqSize(200)
                       .setLastUpdateMarketTime(0)
                       .setReqMa(7)
                       .setReqPeriod(15)
                       .build(),
                   "08 C0 CF 24 10 00 18 C8 01 28 0F 30 00 38 07");
    expectBothWays(plr_requestBuilder().setGoodsId(600000).setReqPeriod(100).setLastUpdateMarketTime(0).build(),
                   "08 C0 CF 24 10 64 18 00");
    // bsFlag is text, so "-1" is written as the two bytes 2D 31.
    expectBothWays(plr_replyplr_itemBuilder().setDatetime(20151231).setBsFlag("-1").build(), "08 BF F7 CD 09 12 02 2D 31");
    expectBothWays(Indicator_RequestBuilder().setGoodsId(600000).setIndicatorId(5).setCycle(30).build(),
                   "08 C0 CF 24 10 05 18 1E");
    expectBothWays(Indicator_ReplyBuilder().setRate(-1).buildPartial(), "28 FF FF FF FF FF FF FF FF FF 01", false);
}

TEST(WireVectors, MarketFocusRequest) {
    // The default values 6 and 16 are written here only because they were set explicitly; the next
    // case leaves them unset and omits them.
    expectBothWays(MarketFocus_RequestBuilder()
                       .setLastUpdateMarketTime(0)
                       .setLastUpdateMarketDate(0)
                       .setGroupRankCount(6)
                       .setGoodsRankCount(16)
                       .build(),
                   "08 00 10 00 18 06 20 10");
    expectBothWays(MarketFocus_RequestBuilder().setLastUpdateMarketTime(0).setLastUpdateMarketDate(0).build(), "08 00 10 00");
}

TEST(WireVectors, Community) {
    // The ids are deliberately unsorted; the packed run keeps the given order.
    const std::vector<int> ids{1, 2, 4, 5, 6, 8, 3, 7, 9, 10};
    auto request = [](int classType, const std::vector<int>& fields, int sortField, uint32_t reqSize) {
        return CorvessaList_RequestBuilder()
            .setClassType(classType)
            .setReqFieldsArray(fields)
            .setSortField(sortField)
            .setSortOrder(true)
            .setReqBegin(0)
            .setReqSize(reqSize)
            .build();
    };
    expectBothWays(request(0, ids, 5, 20), "08 00 12 0A 01 02 04 05 06 08 03 07 09 0A 18 05 20 01 28 00 30 14");
    expectBothWays(request(3, ids, -9999, 20),
                   std::string("08 03 12 0A 01 02 04 05 06 08 03 07 09 0A 18 ") + kMinus9999 + " 20 01 28 00 30 14");
    // 9999 = 78*128 + 15 encodes as 8F 4E.
    expectBothWays(request(1, {10}, -9999, 9999), std::string("08 01 12 01 0A 18 ") + kMinus9999 + " 20 01 28 00 30 8F 4E");
    // An empty list writes nothing for its field, not even an empty packed run.
    EXPECT_EQ(toHex(request(0, {}, 5, 20).data()), "08 00 18 05 20 01 28 00 30 14");  // no key 0x12

    expectBothWays(GroupTrend_RequestBuilder().setGroupCode(22000000).build(), "08 80 E3 BE 0A");
    // Field 2 carries -1 as a ten-byte varint; decoding it as a partial message must yield a
    // signed -1 in hs300Investment.
    GroupTrend_ReplyTrendData point = GroupTrend_ReplyTrendData::builder()
                                          .mergeFromData(hexBytes("10 FF FF FF FF FF FF FF FF FF 01"))
                                          .buildPartial();
    EXPECT_EQ(point.hs300Investment(), -1);
}
