// Our messages against libprotobuf's, both generated from the same schema files: random valid
// messages made by a seeded generator are encoded by libprotobuf and decoded by us, compared
// field by field, then encoded by us and decoded by libprotobuf.

#include <gtest/gtest.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/util/message_differencer.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "CandleStickReply.pb.h"
#include "CandleStickRequest.pb.h"
#include "CorvessaListReply.pb.h"
#include "CorvessaListRequest.pb.h"
#include "DynaValueDataReply.pb.h"
#include "DynaValueDataRequest.pb.h"
#include "GlobalMessage.pb.h"
#include "GoodsTableReply.pb.h"
#include "GoodsTableRequest.pb.h"
#include "GroupTrendReply.pb.h"
#include "GroupTrendRequest.pb.h"
#include "IndicatorReply.pb.h"
#include "IndicatorRequest.pb.h"
#include "MarketDateTimeRep.pb.h"
#include "MarketFocusReply.pb.h"
#include "MarketFocusRequest.pb.h"
#include "MinuteLineReply.pb.h"
#include "MinuteLineRequest.pb.h"
#include "OrvantisData.pb.h"
#include "PlrReply.pb.h"
#include "PlrRequest.pb.h"
#include "messages/CandleStickReply.h"
#include "messages/CandleStickRequest.h"
#include "messages/CorvessaListReply.h"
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
#include "messages/MarketDateTimeRep.h"
#include "messages/MarketFocusReply.h"
#include "messages/MarketFocusRequest.h"
#include "messages/MinuteLineReply.h"
#include "messages/MinuteLineRequest.h"
#include "messages/OrvantisData.h"
#include "messages/PlrReply.h"
#include "messages/PlrRequest.h"

namespace {

using google::protobuf::FieldDescriptor;
using PbMessage = google::protobuf::Message;

// Each message type gets this many messages from its own seed, so any failure repeats exactly.
constexpr int kMessagesPerType = 300;

// Fills libprotobuf messages through reflection with random values biased toward fixed boundary
// values. One mt19937 drives every choice, so the whole sequence depends only on the seed.
class RandomMessages {
public:
    explicit RandomMessages(uint32_t seed) : rng_(seed) {}

    // A repeated scalar field gets 0 to 7 elements. Repeated submessages get 0 to 4 at the top
    // level and 0 to 2 deeper down, which keeps nested messages small. A singular field is always
    // set when required and otherwise half the time, so its has-flag is clear in the other half.
    // Reflection is not used here; set and add fetch it themselves.
    void fill(PbMessage& message, int depth = 0) {
        const auto* descriptor = message.GetDescriptor();
        const auto* reflection = message.GetReflection();
        for (int i = 0; i < descriptor->field_count(); ++i) {
            const FieldDescriptor* field = descriptor->field(i);
            if (field->is_repeated()) {
                int count = pick(field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE ? (depth == 0 ? 5 : 3) : 8);
                for (int n = 0; n < count; ++n) add(message, field, depth);
            } else if (field->is_required() || pick(2) == 0) {
                set(message, field);
            }
            (void)reflection;
        }
    }

private:
    // A number from 0 to bound-1 taken from the next draw. bound must be positive, and every call
    // site passes a constant.
    int pick(int bound) { return static_cast<int>(rng_() % static_cast<uint32_t>(bound)); }

    uint32_t uint32Value() {
        static const uint32_t special[] = {0, 1, 127, 128, 300, 16384, 20150527, UINT32_MAX};
        // Half the time a value from the fixed list. Otherwise the draw is shifted right by 0 to
        // 31 bits, so both small and large magnitudes occur.
        return pick(2) ? special[pick(8)] : static_cast<uint32_t>(rng_() >> pick(32));
    }
    int32_t int32Value() {
        static const int32_t special[] = {0, 1, -1, -2, -140, -9999, INT32_MIN, INT32_MAX};
        // Same scheme as uint32Value, with a random sign applied to the shifted draw.
        return pick(2) ? special[pick(8)] : static_cast<int32_t>(rng_() >> pick(32)) * (pick(2) ? 1 : -1);
    }
    uint64_t uint64Value() {
        static const uint64_t special[] = {0, 1, 4294967295ull, 4294967296ull, UINT64_MAX};
        // Two 32-bit draws form the 64-bit value, which is then shifted right by 0 to 63 bits.
        uint64_t wide = (uint64_t{rng_()} << 32) | rng_();
        return pick(2) ? special[pick(5)] : wide >> pick(64);
    }
    std::string text() {
        static const char* parts[] = {"A", "600000", "浦发银行", "-5", "中", "\"{}\"", " ", "均值1", "\x01", ""};
        std::string out;
        // Joins zero to five pieces, covering empty text, multi-byte UTF-8, quotes and braces, a
        // control byte and spaces.
        for (int n = pick(6); n > 0; --n) out += parts[pick(10)];
        return out;
    }

    void set(PbMessage& message, const FieldDescriptor* field) {
        const auto* r = message.GetReflection();
        // Only these five scalar types are expected on singular fields. Any other type records a
        // failure naming the field and returns from set.
        switch (field->cpp_type()) {
            case FieldDescriptor::CPPTYPE_UINT32: r->SetUInt32(&message, field, uint32Value()); break;
            case FieldDescriptor::CPPTYPE_INT32: r->SetInt32(&message, field, int32Value()); break;
            case FieldDescriptor::CPPTYPE_UINT64: r->SetUInt64(&message, field, uint64Value()); break;
            case FieldDescriptor::CPPTYPE_BOOL: r->SetBool(&message, field, pick(2) == 1); break;
            case FieldDescriptor::CPPTYPE_STRING: r->SetString(&message, field, text()); break;
            default: FAIL() << "unexpected singular field " << field->full_name();
        }
    }

    void add(PbMessage& message, const FieldDescriptor* field, int depth) {
        const auto* r = message.GetReflection();
        switch (field->cpp_type()) {
            case FieldDescriptor::CPPTYPE_UINT32: r->AddUInt32(&message, field, uint32Value()); break;
            case FieldDescriptor::CPPTYPE_INT32: r->AddInt32(&message, field, int32Value()); break;
            case FieldDescriptor::CPPTYPE_STRING: r->AddString(&message, field, text()); break;
            // A repeated submessage recurses into fill one level deeper. Repeated uint64, bool or
            // any other type records a failure naming the field.
            case FieldDescriptor::CPPTYPE_MESSAGE: fill(*r->AddMessage(&message, field), depth + 1); break;
            default: FAIL() << "unexpected repeated field " << field->full_name();
        }
    }

    std::mt19937 rng_;
};

// libprotobuf's message written in the form of our description: set fields and list elements in
// field-number order, numbers in decimal, bool as 1 or 0, texts as they are.
void describe(const PbMessage& message, std::string& out, const std::string& indent) {
    const auto* descriptor = message.GetDescriptor();
    const auto* r = message.GetReflection();
    std::vector<const FieldDescriptor*> fields;
    for (int i = 0; i < descriptor->field_count(); ++i) fields.push_back(descriptor->field(i));
    // Descriptor order follows declaration order, which can differ from field numbers, so the
    // fields are sorted by number.
    std::sort(fields.begin(), fields.end(), [](auto* a, auto* b) { return a->number() < b->number(); });
    auto value = [&](const FieldDescriptor* f, int index) -> std::string {
        bool rep = f->is_repeated();
        switch (f->cpp_type()) {
            case FieldDescriptor::CPPTYPE_UINT32:
                return std::to_string(rep ? r->GetRepeatedUInt32(message, f, index) : r->GetUInt32(message, f));
            case FieldDescriptor::CPPTYPE_INT32:
                return std::to_string(rep ? r->GetRepeatedInt32(message, f, index) : r->GetInt32(message, f));
            case FieldDescriptor::CPPTYPE_UINT64:
                return std::to_string(rep ? r->GetRepeatedUInt64(message, f, index) : r->GetUInt64(message, f));
            // Bool is read only as singular, which is enough because add never creates repeated
            // bools.
            case FieldDescriptor::CPPTYPE_BOOL: return r->GetBool(message, f) ? "1" : "0";
            case FieldDescriptor::CPPTYPE_STRING:
                return rep ? r->GetRepeatedString(message, f, index) : r->GetString(message, f);
            default: return "?";
        }
    };
    for (const FieldDescriptor* f : fields) {
        if (!f->is_repeated()) {
            // A singular field is written only when its has-flag is set, so an unset field and a
            // field explicitly set to its default describe differently.
            if (r->HasField(message, f)) out += indent + f->name() + ": " + value(f, 0) + "\n";
            continue;
        }
        for (int i = 0; i < r->FieldSize(message, f); ++i) {
            // Each submessage is written as name { ... } with two more spaces of indent per level,
            // and each repeated scalar gets one line per element.
            if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
                out += indent + f->name() + " {\n";
                describe(r->GetRepeatedMessage(message, f, i), out, indent + "  ");
                out += indent + "}\n";
            } else {
                out += indent + f->name() + ": " + value(f, i) + "\n";
            }
        }
    }
}

template <class Ours, class Theirs>
void checkInterop(uint32_t seed) {
    RandomMessages random(seed);
    for (int i = 0; i < kMessagesPerType; ++i) {
        Theirs theirs;
        random.fill(theirs);
        // fill sets every required field at every level, so the message must be initialized before
        // it is serialized.
        ASSERT_TRUE(theirs.IsInitialized());
        const std::string theirBytes = theirs.SerializeAsString();

        // libprotobuf encodes, we decode: every field and has-flag as they were.
        Ours ours = Ours::parseFromData(theirBytes);
        std::string expected;
        describe(theirs, expected, "");
        // ASSERT ends this type's loop at the first mismatch and names the message index and type.
        ASSERT_EQ(ours.description(), expected) << "message " << i << " of " << Ours().messageName();

        // We encode, libprotobuf decodes: the same message, and the very same bytes.
        const std::string ourBytes = ours.data();
        // Byte equality is only an expectation, so the decode-back below still runs. It requires
        // our encoder to produce exactly the bytes libprotobuf produced.
        EXPECT_EQ(ourBytes, theirBytes);
        Theirs back;
        ASSERT_TRUE(back.ParseFromString(ourBytes));
        // On failure, the message decoded by libprotobuf is printed in its debug form.
        ASSERT_TRUE(google::protobuf::util::MessageDifferencer::Equals(theirs, back)) << back.DebugString();
    }
}

}  // namespace

TEST(Interop, EnvelopeClockAndSecuritiesTable) {
    // Each checkInterop call builds its own generator from its seed, so adding or removing a type
    // leaves the other types' messages unchanged.
    checkInterop<MessageCommon, zt_pb::MessageCommon>(1);
    checkInterop<MarketDateTimeRep, zt_pb::MarketDateTimeRep>(2);
    checkInterop<GoodsTable_Request, zt_pb::GoodsTable_Request>(3);
    checkInterop<GoodsTable_Reply, zt_pb::GoodsTable_Reply>(4);
    checkInterop<GoodsTable_ReplyGoodsTable, zt_pb::GoodsTable_Reply_GoodsTable>(5);
}

TEST(Interop, QuoteValuesAndMarketFocus) {
    checkInterop<DynaValueData_Request, zt_pb::DynaValueData_Request>(11);
    checkInterop<DynaValueData_Reply, zt_pb::DynaValueData_Reply>(12);
    // Nested reply elements such as this one are checked on their own as well as inside their
    // replies.
    checkInterop<DynaValueData_ReplyDynaQuota, zt_pb::DynaValueData_Reply_DynaQuota>(13);
    checkInterop<MarketFocus_Request, zt_pb::MarketFocus_Request>(14);
    checkInterop<MarketFocus_Reply, zt_pb::MarketFocus_Reply>(15);
}

TEST(Interop, ChartMessages) {
    checkInterop<MinuteLine_Request, zt_pb::MinuteLine_Request>(21);
    checkInterop<MinuteLine_Reply, zt_pb::MinuteLine_Reply>(22);
    checkInterop<MinuteLine_ReplyMinuteData, zt_pb::MinuteLine_Reply_MinuteData>(23);
    checkInterop<CandleStick_Request, zt_pb::CandleStick_Request>(24);
    checkInterop<CandleStick_Reply, zt_pb::CandleStick_Reply>(25);
    checkInterop<CandleStick_ReplyCandleStick, zt_pb::CandleStick_Reply_CandleStick>(26);
    checkInterop<plr_request, zt_pb::plr_request>(27);
    checkInterop<plr_reply, zt_pb::plr_reply>(28);
    checkInterop<plr_replyplr_item, zt_pb::plr_reply_plr_item>(29);
    checkInterop<Indicator_Request, zt_pb::Indicator_Request>(30);
    checkInterop<Indicator_Reply, zt_pb::Indicator_Reply>(31);
    checkInterop<line, zt_pb::line>(32);
    checkInterop<point, zt_pb::point>(33);
}

TEST(Interop, GameAndCommunity) {
    checkInterop<Orvantis_Data, zt_pb::Orvantis_Data>(41);
    checkInterop<Orvantis_DataCandleStick, zt_pb::Orvantis_Data_CandleStick>(42);
    checkInterop<CorvessaList_Request, zt_pb::CorvessaList_Request>(43);
    checkInterop<CorvessaList_Reply, zt_pb::CorvessaList_Reply>(44);
    checkInterop<CorvessaList_ReplyGroupData, zt_pb::CorvessaList_Reply_GroupData>(45);
    checkInterop<GroupTrend_Request, zt_pb::GroupTrend_Request>(46);
    checkInterop<GroupTrend_Reply, zt_pb::GroupTrend_Reply>(47);
    checkInterop<GroupTrend_ReplyTrendData, zt_pb::GroupTrend_Reply_TrendData>(48);
}
