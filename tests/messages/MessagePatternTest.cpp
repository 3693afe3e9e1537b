// Behaviour shared by every generated message: defaults and has-flags, the required check, fields
// in another form kept as unknown fields, repeated fields, malformed input, builders, merging,
// description, equality and hash.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "HexBytes.h"
#include "messages/CandleStickReply.h"
#include "messages/CorvessaListReply.h"
#include "messages/DynaValueDataReply.h"
#include "messages/DynaValueDataRequest.h"
#include "messages/GlobalMessage.h"
#include "messages/GoodsTableReply.h"
#include "messages/GoodsTableRequest.h"
#include "messages/GroupTrendReply.h"
#include "messages/IndicatorReply.h"
#include "messages/MarketDateTimeRep.h"
#include "messages/MarketFocusReply.h"
#include "messages/MarketFocusRequest.h"
#include "messages/MinuteLineReply.h"
#include "messages/MinuteLineRequest.h"
#include "messages/OrvantisData.h"
#include "messages/PlrReply.h"
#include "messages/PlrRequest.h"

using zt::DecodingError;
using zt::test::hexBytes;
using zt::test::toHex;

namespace {

template <class M>
DecodingError::Kind failureOf(const std::string& hex) {
    try {
        M::parseFromData(hexBytes(hex));
    } catch (const DecodingError& e) {
        return e.kind();
    }
    ADD_FAILURE() << M::defaultInstance().messageName() << " accepted " << hex;
    return DecodingError::Kind::MalformedInput;
}

constexpr auto kMissing = DecodingError::Kind::MissingRequiredField;
constexpr auto kMalformed = DecodingError::Kind::MalformedInput;

}  // namespace

TEST(MessagePattern, DefaultsAndHasFlags) {
    const MarketFocus_Request& fresh = MarketFocus_Request::defaultInstance();
    EXPECT_EQ(fresh.groupRankCount(), 6u);
    EXPECT_EQ(fresh.goodsRankCount(), 16u);
    EXPECT_FALSE(fresh.hasGroupRankCount());

    MarketFocus_RequestBuilder builder;
    builder.setGroupRankCount(10);
    EXPECT_TRUE(builder.hasGroupRankCount());
    builder.clearGroupRankCount();
    EXPECT_EQ(builder.groupRankCount(), 6u);
    EXPECT_FALSE(builder.hasGroupRankCount());
    EXPECT_EQ(toHex(builder.setLastUpdateMarketTime(0).setLastUpdateMarketDate(0).build().data()), "08 00 10 00");

    CandleStick_ReplyCandleStick bar;
    EXPECT_EQ(bar.ma5(), 0u);
    EXPECT_FALSE(bar.hasMa5());
    EXPECT_TRUE(Indicator_Reply().key().empty());
    EXPECT_EQ(MessageCommon().msgData(), "");
    EXPECT_EQ(MessageCommon().serializedSize(), 0);
}

TEST(MessagePattern, RequiredCheck) {
    // An empty body: fails where a field is required, decodes where none is.
    EXPECT_EQ(failureOf<MessageCommon>(""), kMissing);
    EXPECT_TRUE(GroupTrend_Reply::parseFromData("").trendList().empty());
    // MessageCommon field 1 sent as a varint is an unknown field, so msgData stays missing.
    EXPECT_EQ(failureOf<MessageCommon>("08 01"), kMissing);
    // The market clock needs all four fields.
    EXPECT_EQ(failureOf<MarketDateTimeRep>("08 01 10 02 18 03"), kMissing);
    EXPECT_THROW(MessageCommonBuilder().build(), DecodingError);
    EXPECT_THROW(MarketFocus_RequestBuilder().setLastUpdateMarketTime(0).build(), DecodingError);

    // One element of a message list without its required field fails the whole message.
    struct Case {
        const char* what;
        DecodingError::Kind (*fails)(const std::string&);
        const char* hex;
    };
    for (const Case& c : {
             Case{"removed security without a name", failureOf<GoodsTable_Reply>, "22 02 08 01 28 05 38 07"},
             Case{"quote row without goodsId", failureOf<DynaValueData_Reply>, "22 00 28 00 30 01 38 00 40 00 48 00 50 00"},
             Case{"reply without repBegin", failureOf<DynaValueData_Reply>,
                  "22 0A 08 01 12 02 31 30 12 02 2D 35 30 01 38 C8 D6 05 40 00 48 FE FF FF FF FF FF FF FF FF 01 50 00"},
             Case{"minute point without amount", failureOf<MinuteLine_Reply>,
                  "32 0D 08 BC DA 05 10 84 52 18 8E 52 20 B9 60 38 84 52 40 C1 84 3D 48 FF F1 CD 09"},
             Case{"point without bsFlag", failureOf<plr_reply>, "0A 02 08 01 10 00"},
             Case{"line without type", failureOf<Indicator_Reply>, "08 01 10 02 18 03 32 03 0A 01 4B"},
             Case{"market focus row without goodsId", failureOf<MarketFocus_Reply>, "1A 00 28 00 30 00"},
             Case{"candle file bar without amount", failureOf<Orvantis_Data>, "5A 0C 08 01 10 02 18 03 20 04 28 05 30 06 60 01 68 02"},
             Case{"portfolio without state", failureOf<CorvessaList_Reply>,
                  "20 00 32 02 08 01 38 00 40 00 48 00 50 01 5A 00"},
             Case{"portfolio reply without iconUrlPre", failureOf<CorvessaList_Reply>, "20 00 38 00 40 00 48 00 50 01"},
         }) {
        EXPECT_EQ(c.fails(c.hex), kMissing) << c.what;
    }
    // A point has no required field; an empty line list is fine.
    Indicator_Reply indicator = Indicator_Reply::parseFromData(hexBytes("08 01 10 02 18 03 32 07 0A 01 4B 10 00 1A 00"));
    EXPECT_EQ(indicator.linesAtIndex(0).pointsAtIndex(0).value(), 0);
    EXPECT_FALSE(indicator.linesAtIndex(0).pointsAtIndex(0).hasValue());
}

TEST(MessagePattern, FieldInTheOtherFormIsKeptAsUnknownAndWrittenBack) {
    struct Case {
        const char* what;
        std::string (*roundTrip)(const std::string&, size_t*);
        const char* hex;
    };
    auto dynaRequest = [](const std::string& bytes, size_t* listSize) {
        auto m = DynaValueData_Request::builder().mergeFromData(bytes).buildPartial();
        *listSize = m.goodsId().size() + m.reqFields().size();
        return m.data();
    };
    auto minuteReply = [](const std::string& bytes, size_t* listSize) {
        auto m = MinuteLine_Reply::builder().mergeFromData(bytes).buildPartial();
        *listSize = m.mmp().size();
        return m.data();
    };
    auto indicatorReply = [](const std::string& bytes, size_t* listSize) {
        auto m = Indicator_Reply::builder().mergeFromData(bytes).buildPartial();
        *listSize = m.key().size();
        return m.data();
    };
    auto corvessaReply = [](const std::string& bytes, size_t* listSize) {
        auto m = CorvessaList_Reply::builder().mergeFromData(bytes).buildPartial();
        *listSize = m.repFields().size();
        return m.data();
    };
    for (const Case& c : {
             // unpacked goodsId (tag 18) before field 10: written back after it
             Case{"unpacked goodsId", +dynaRequest, "18 05 08 04 50 00"},
             Case{"unpacked reqFields", +dynaRequest, "20 04 20 8C 01 08 04"},
             Case{"packed mmp", +minuteReply, "52 03 84 52 01 38 84 52"},
             Case{"packed key", +indicatorReply, "22 02 01 02 08 01"},
             Case{"unpacked repFields", +corvessaReply, "28 05 20 00"},
         }) {
        size_t listSize = 99;
        std::string out = c.roundTrip(hexBytes(c.hex), &listSize);
        EXPECT_EQ(listSize, 0u) << c.what;
        // The known fields first, then the kept field exactly as it came.
        std::string hex = c.hex;
        std::string expected;
        if (std::string(c.what) == "unpacked goodsId") expected = "08 04 50 00 18 05";
        if (std::string(c.what) == "unpacked reqFields") expected = "08 04 20 04 20 8C 01";
        if (std::string(c.what) == "packed mmp") expected = "38 84 52 52 03 84 52 01";
        if (std::string(c.what) == "packed key") expected = "08 01 22 02 01 02";
        if (std::string(c.what) == "unpacked repFields") expected = "20 00 28 05";
        EXPECT_EQ(toHex(out), expected) << c.what;
    }
    // A reply with an extra field decodes; the field stays with the message.
    MarketDateTimeRep clock = MarketDateTimeRep::parseFromData(hexBytes("08 01 10 02 18 03 20 04 28 09"));
    EXPECT_EQ(clock.curMarketDate(), 1u);
    ASSERT_NE(clock.unknownFields().field(5), nullptr);
    EXPECT_EQ(toHex(clock.data()), "08 01 10 02 18 03 20 04 28 09");
}

TEST(MessagePattern, FieldsMetTwice) {
    EXPECT_EQ(MessageCommon::parseFromData(hexBytes("0A 01 41 0A 01 42")).msgData(), "B");
    EXPECT_EQ(MarketDateTimeRep::parseFromData(hexBytes("08 01 10 02 18 03 20 04 08 07")).curMarketDate(), 7u);
    // Packed runs append to each other; unpacked elements and messages keep their order.
    auto request = DynaValueData_Request::builder().mergeFromData(hexBytes("1A 02 01 02 08 00 1A 01 03")).buildPartial();
    EXPECT_EQ(request.goodsId(), (zt::UInt32Array{1, 2, 3}));
    auto minute = MinuteLine_Reply::builder().mergeFromData(hexBytes("50 03 50 00 50 01")).buildPartial();
    EXPECT_EQ(minute.mmp(), (zt::UInt32Array{3, 0, 1}));
    // Re-serialising a candle file writes the bars first, whatever the input order.
    Orvantis_Data file = Orvantis_Data::parseFromData(
        hexBytes("60 0A 68 0B 5A 0E 08 01 10 02 18 03 20 04 28 05 30 06 38 07 60 0C"));
    EXPECT_EQ(file.fisrtClose(), 12u);
    EXPECT_EQ(toHex(file.data()), "5A 0E 08 01 10 02 18 03 20 04 28 05 30 06 38 07 60 0C 68 0B");
}

TEST(MessagePattern, ValuesAtTheirLimits) {
    auto bar = Orvantis_DataCandleStick::parseFromData(
        hexBytes("08 FF FF FF FF 0F 10 00 18 00 20 00 28 00 30 00 38 FF FF FF FF FF FF FF FF FF 01"));
    EXPECT_EQ(bar.datetime(), 4294967295u);
    EXPECT_EQ(bar.amount(), UINT64_MAX);
    // A bool encoded as 2 reads as true (and is written back as 1).
    auto row = DynaValueData_Request::builder().mergeFromData(hexBytes("30 02")).buildPartial();
    EXPECT_TRUE(row.sortOrder());
    EXPECT_EQ(toHex(row.data()), "30 01");
    // Text is UTF-8; the length counts bytes.
    EXPECT_EQ(toHex(MessageCommonBuilder().setMsgData("中").build().data()), "0A 03 E4 B8 AD");
}

TEST(MessagePattern, MalformedInput) {
    struct Case {
        const char* what;
        const char* hex;
    };
    for (const Case& c : {
             Case{"tag 0", "0A 01 41 00"},
             Case{"wire type 6", "0A 01 41 0E 01"},
             Case{"wire type 7", "0A 01 41 0F 01"},
             Case{"length past the end", "0A 05 41"},
             Case{"varint of eleven bytes", "0A 01 41 10 FF FF FF FF FF FF FF FF FF FF 01"},
             Case{"end-group tag without a group", "0A 01 41 0C"},
             Case{"unknown length-delimited field cut short", "0A 01 41 12 04 00"},
         }) {
        EXPECT_EQ(failureOf<MessageCommon>(c.hex), kMalformed) << c.what;
    }
    // A nested message whose length runs past its parent's.
    EXPECT_EQ(failureOf<GoodsTable_Reply>("1A 03 08 01 28 05 38 07"), kMalformed);
    // A nested message ended by an end-group tag.
    EXPECT_EQ(failureOf<GoodsTable_Reply>("1A 05 08 01 12 01 41 1A 01 0C 28 05 38 07"), kMalformed);
    // A varint that crosses the length of its packed run or of its element, at the end of the
    // input and with more input after it.
    EXPECT_EQ(failureOf<DynaValueData_Reply>("1A 01 AC 02"), kMalformed);
    EXPECT_EQ(failureOf<DynaValueData_Reply>("1A 01 AC 02 28 00 30 00 38 00 40 00 48 00 50 00"), kMalformed);
    EXPECT_EQ(failureOf<DynaValueData_Reply>("22 02 08 AC 02 28 00 30 00 38 00 40 00 48 00 50 00"), kMalformed);

    // Nesting past 64: groups inside a row of a reply. The row is nesting level 1, so 63 groups
    // fit and 64 do not.
    auto nestedReply = [](int groups) {
        std::string row = "08 01";
        for (int i = 0; i < groups; ++i) row += " 1B";
        for (int i = 0; i < groups; ++i) row += " 1C";
        std::string rowBytes = hexBytes(row);
        std::string length;
        zt::CodedOutputStream(length).writeRawVarint32(static_cast<uint32_t>(rowBytes.size()));
        return "22 " + toHex(length) + " " + row + " 28 00 30 00 38 00 40 00 48 00 50 00";
    };
    EXPECT_NO_THROW(DynaValueData_Reply::parseFromData(hexBytes(nestedReply(63))));
    EXPECT_EQ(failureOf<DynaValueData_Reply>(nestedReply(64)), kMalformed);
}

TEST(MessagePattern, StreamInput) {
    std::istringstream in(hexBytes("08 01 10 02 18 03 20 04"));
    EXPECT_EQ(MarketDateTimeRep::parseFromInputStream(in).curSysTime(), 4u);

    // 64 MiB is the most a stream may deliver: one long unknown field just past it fails.
    std::string big = hexBytes("0A 00 12 F9 FF FF 1F");  // field 2 of 64 MiB - 7 bytes: 64 MiB in all
    big.resize(zt::CodedInputStream::kStreamSizeLimit, 'x');
    {
        std::istringstream exact(big);
        EXPECT_EQ(MessageCommon::parseFromInputStream(exact).msgData(), "");
    }
    big += 'x';
    big[3] = static_cast<char>(0xFA);
    std::istringstream over(big);
    EXPECT_THROW(MessageCommon::parseFromInputStream(over), DecodingError);
    // Bytes given whole have no such limit.
    EXPECT_EQ(MessageCommon::parseFromData(big).msgData(), "");
}

TEST(MessagePattern, BuilderLifecycle) {
    MessageCommonBuilder builder;
    builder.setMsgData("a");
    MessageCommon first = builder.build();
    EXPECT_EQ(first.msgData(), "a");
    builder.setMsgData("b");  // changes nothing: the builder is spent
    EXPECT_FALSE(builder.hasMsgData());
    EXPECT_THROW(builder.build(), DecodingError);
    builder.clear().setMsgData("c");
    EXPECT_EQ(builder.build().msgData(), "c");

    // Merging the default instance changes nothing.
    auto reply = GoodsTable_ReplyBuilder().setCurModDateVer(5);
    reply.mergeFrom(GoodsTable_Reply::defaultInstance());
    EXPECT_EQ(toHex(reply.buildPartial().data()), "28 05");

    // Merging another message: set singular fields replace, lists append, unknown fields merge.
    auto a = GoodsTable_Reply::parseFromData(hexBytes("1A 05 08 01 12 01 41 28 05 38 07 48 01"));
    auto b = GoodsTable_Reply::parseFromData(hexBytes("1A 05 08 02 12 01 42 28 06 38 07 48 02"));
    GoodsTable_Reply merged = a.toBuilder().mergeFrom(b).build();
    EXPECT_EQ(toHex(merged.data()), "1A 05 08 01 12 01 41 1A 05 08 02 12 01 42 28 06 38 07 48 01 48 02");
    EXPECT_EQ(a.toBuilder().clone().build(), a);
    EXPECT_EQ(GoodsTable_Reply::builderWithPrototype(a).clearItemMod().build().itemMod().size(), 0u);

    // Number lists: from a plain array with a count, converted from other number types, added one by one.
    const uint32_t values[] = {7, 8, 9};
    auto minute = MinuteLine_ReplyBuilder().setMmpValues(values, 2).addMmp(10).buildPartial();
    EXPECT_EQ(minute.mmp(), (zt::UInt32Array{7, 8, 10}));
    EXPECT_EQ(minute.mmpAtIndex(2), 10u);
    EXPECT_THROW(minute.mmpAtIndex(3), std::out_of_range);
}

TEST(MessagePattern, DescriptionEqualityAndHash) {
    auto reply = Indicator_Reply::parseFromData(
        hexBytes("08 01 10 02 18 03 20 07 28 FF FF FF FF FF FF FF FF FF 01 32 0B 0A 01 4B 10 00 1A 02 08 05 1A 00 58 01"));
    EXPECT_EQ(reply.description(),
              "goodsId: 1\n"
              "indicatorId: 2\n"
              "cycle: 3\n"
              "key: 7\n"
              "rate: -1\n"
              "lines {\n"
              "  name: K\n"
              "  type: 0\n"
              "  points {\n"
              "    value: 5\n"
              "  }\n"
              "  points {\n"
              "  }\n"
              "}\n"
              "11: 1\n");
    EXPECT_EQ(MinuteLine_RequestBuilder().setRequestMmp(true).buildPartial().description(), "requestMmp: 1\n");

    auto same = Indicator_Reply::parseFromData(reply.data());
    EXPECT_EQ(reply, same);
    EXPECT_EQ(reply.hash(), same.hash());
    EXPECT_TRUE(reply.isEqual(reply));

    // A has-flag, a value, a list element or an unknown field apart makes them differ.
    EXPECT_FALSE(reply == Indicator_Reply::parseFromData(hexBytes("08 01 10 02 18 03 20 07 28 FF FF FF FF FF FF FF FF FF 01 32 0B 0A 01 4B 10 00 1A 02 08 05 1A 00")));
    EXPECT_FALSE(reply == reply.toBuilder().addKey(8).build());
    EXPECT_FALSE(reply == reply.toBuilder().clearRate().build());
    EXPECT_FALSE(MinuteLine_RequestBuilder().setRequestMmp(false).buildPartial() == MinuteLine_Request());
    // Same fields, another class.
    EXPECT_FALSE(GoodsTable_Request().isEqual(plr_request()));
    // Unset fields do not count, whatever the builder left in them.
    EXPECT_EQ(MarketFocus_RequestBuilder().setGroupRankCount(9).clearGroupRankCount().buildPartial(), MarketFocus_Request());
    EXPECT_EQ(MarketFocus_Request().hash(), MarketFocus_Request::defaultInstance().hash());
}

TEST(MessagePattern, FileRoots) {
    // Every registry is empty; decoding with one behaves as without.
    const zt::ExtensionRegistry& registry = MarketFocusReplyRoot::extensionRegistry();
    EXPECT_EQ(&registry, &MarketFocusReplyRoot::extensionRegistry());
    EXPECT_EQ(MessageCommon::parseFromData(hexBytes("0A 00"), GlobalMessageRoot::extensionRegistry()).msgData(), "");
}
