#pragma once
// The vocabulary of the quote-values service (20200): the signed field ids that name the values a
// request asks for, their units and how a reply's text is read, the request header, and one row
// reader that every list uses to turn a reply element into numbers and texts by field id.
//
// A reply element carries one text per requested id, in request order. A reader confirms that
// count before it reads anything by position: an element with any other count is read as nothing.

#include "messages/DynaValueDataReply.h"
#include "messages/DynaValueDataRequest.h"
#include "network/NetworkError.h"
#include "services/GoodsModel.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zt {

namespace QuoteField {
inline constexpr std::int32_t kPrevClose = 0;
inline constexpr std::int32_t kOpen = 1;
inline constexpr std::int32_t kHigh = 2;
inline constexpr std::int32_t kLow = 3;
inline constexpr std::int32_t kPrice = 4;
inline constexpr std::int32_t kName = -1;
inline constexpr std::int32_t kGoodsId = -2;
inline constexpr std::int32_t kZhangDie = -120;
inline constexpr std::int32_t kZDF = -140;
inline constexpr std::int32_t kZDF5 = -142;
inline constexpr std::int32_t kDayPLR = -153;
inline constexpr std::int32_t kPE = -161;
inline constexpr std::int32_t kHSL = -162;
inline constexpr std::int32_t kPB = -164;
inline constexpr std::int32_t kBigamt = -165;
inline constexpr std::int32_t kRiseCount = -201;
inline constexpr std::int32_t kFallCount = -202;
inline constexpr std::int32_t kTotalValue = -601;
inline constexpr std::int32_t kIndustryId = -704;
inline constexpr std::int32_t kVolume = 500;
inline constexpr std::int32_t kAmount = 501;
inline constexpr std::int32_t kLeaderId = 678;
inline constexpr std::int32_t kLeaderName = -20003;
inline constexpr std::int32_t kLeaderZDF = -20001;
// As a sort field: keep the request's own order.
inline constexpr std::int32_t kNoSort = -9999;
}  // namespace QuoteField

// How a value's text is read.
enum class QuoteReading {
    Integer,  // a signed 64-bit integer (prices in thousandths, percentages in hundredths, counts)
    Id,       // an unsigned 32-bit security id
    Text,     // plain text
};

struct QuoteFieldInfo {
    std::int32_t id;
    const char* meaning;
    const char* unit;
    QuoteReading reading;
};

// The entry of a known field id, or none.
const QuoteFieldInfo* quoteFieldInfo(std::int32_t fieldId);
// Every known field id, in the order of the vocabulary.
const std::vector<QuoteFieldInfo>& quoteFieldTable();

// A value text as an integer: the application's number reading (its leading decimal number, 0 for
// text that does not start with one such as "--", clamped to the 64-bit range).
std::int64_t quoteIntegerValue(std::string_view text);
// A value text as a security id: the integer reading, 0 when outside the unsigned 32-bit range.
std::uint32_t quoteIdValue(std::string_view text);

// The header of one quote-values request. Every field is always sent.
struct DynaValueRequest {
    std::uint32_t classType = 4;  // 4 an id list, 3 a board, 0/1/2 concept/industry/region sectors
    std::uint32_t groupType = 0;
    std::vector<std::uint32_t> goodsIds;
    std::vector<std::int32_t> reqFields;
    std::int32_t sortField = QuoteField::kNoSort;
    bool sortOrder = false;  // true: descending
    std::uint32_t reqBegin = 0;
    std::uint32_t reqSize = 0;

    // An id list (classType 4, groupType 0, the size the number of ids).
    static DynaValueRequest forIds(std::vector<std::uint32_t> ids, std::vector<std::int32_t> fields,
                                   std::int32_t sortField, bool descending);
    DynaValueData_Request build() const;
    Bytes data() const;
};

// One reply element read against the request's field ids.
class QuoteRow {
public:
    QuoteRow(const std::vector<std::int32_t>& fields, const DynaValueData_ReplyDynaQuota& element);

    std::uint32_t goodsId() const { return goodsId_; }
    // Whether the element carries exactly one text per requested id; when not, nothing is read.
    bool isComplete() const { return complete_; }
    // The text of a requested id; none when the row is incomplete or the id was not requested.
    std::optional<std::string_view> text(std::int32_t fieldId) const;
    // Readings of the text; 0 (or none) when there is no text.
    std::int64_t integer(std::int32_t fieldId) const;
    std::uint32_t id(std::int32_t fieldId) const;
    std::optional<std::string> string(std::int32_t fieldId) const;

    // Sets every field whose target is the same on every screen: price 4, open 1, high 2, low 3,
    // name -1, change -120, change percent -140, 5-day change -142, signal -153, ratio -161 and
    // -164. Screens set the values whose target depends on the screen themselves.
    void fillCommon(GoodsModel& model) const;

private:
    const std::vector<std::int32_t>& fields_;
    const DynaValueData_ReplyDynaQuota& element_;
    std::uint32_t goodsId_;
    bool complete_;
};

// A new record per element, in reply order, with the element's id and the common values of a
// complete element (an incomplete one keeps its id only); `more` sets a screen's own values.
std::vector<GoodsModelPtr> readQuoteRows(const std::vector<std::int32_t>& fields,
                                         const std::vector<DynaValueData_ReplyDynaQuota>& elements,
                                         const std::function<void(GoodsModel&, const QuoteRow&)>& more = {});

}  // namespace zt
