/*
 * Holds the field vocabulary table and the code that builds a quote-values request and reads its
 * reply. A request is assembled as a plain header, turned into a message by build and into bytes
 * by data. A reply element is wrapped in a QuoteRow, which refers to the request's field list and
 * the element, reads texts by field position and converts them to integers or ids. readQuoteRows
 * makes one record per element and fills it through fillCommon and an optional screen hook.
 */
#include "QuoteFields.h"

#include "foundation/NumberValue.h"
#include "services/BaseViewModel.h"

#include <algorithm>
#include <limits>

namespace zt {

namespace {

using R = QuoteReading;

// Lookups scan this table from the top, so a duplicate id would resolve to its first entry.
const std::vector<QuoteFieldInfo> kTable = {
    {QuoteField::kPrice, "latest price", "thousandths of a yuan", R::Integer},
    {QuoteField::kPrevClose, "previous close", "thousandths of a yuan", R::Integer},
    {QuoteField::kOpen, "open", "thousandths of a yuan", R::Integer},
    {QuoteField::kHigh, "high", "thousandths of a yuan", R::Integer},
    {QuoteField::kLow, "low", "thousandths of a yuan", R::Integer},
    {QuoteField::kName, "name", "text", R::Text},
    {QuoteField::kGoodsId, "security id", "decimal text", R::Id},
    {QuoteField::kZhangDie, "price change", "thousandths of a yuan", R::Integer},
    {QuoteField::kZDF, "change percent", "hundredths of a percent", R::Integer},
    {QuoteField::kZDF5, "5-day change percent", "hundredths of a percent", R::Integer},
    {QuoteField::kDayPLR, "the day's buy/sell signal", "text holding a signed integer", R::Text},
    {QuoteField::kPE, "price/earnings ratio", "hundredths", R::Integer},
    {QuoteField::kHSL, "turnover rate", "hundredths of a percent", R::Integer},
    {QuoteField::kPB, "price/book ratio", "hundredths", R::Integer},
    {QuoteField::kBigamt, "main net inflow", "yuan", R::Integer},
    {QuoteField::kRiseCount, "rising constituents", "count", R::Integer},
    {QuoteField::kFallCount, "falling constituents", "count", R::Integer},
    {QuoteField::kTotalValue, "total market value", "yuan", R::Integer},
    {QuoteField::kIndustryId, "industry sector id", "decimal text", R::Id},
    {QuoteField::kVolume, "total traded volume", "as the server sends it", R::Integer},
    {QuoteField::kAmount, "turnover amount", "thousandths of a yuan", R::Integer},
    {QuoteField::kLeaderId, "leading stock id", "id", R::Id},
    {QuoteField::kLeaderName, "leading stock name", "text", R::Text},
    {QuoteField::kLeaderZDF, "leading stock change percent", "hundredths of a percent", R::Integer},
};

}  // namespace

const QuoteFieldInfo* quoteFieldInfo(std::int32_t fieldId) {
    auto found = std::find_if(kTable.begin(), kTable.end(), [fieldId](const QuoteFieldInfo& info) { return info.id == fieldId; });
    // The pointer refers into the static table and stays valid for the program's life.
    return found == kTable.end() ? nullptr : &*found;
}

const std::vector<QuoteFieldInfo>& quoteFieldTable() { return kTable; }

std::int64_t quoteIntegerValue(std::string_view text) { return integerValue(text); }

std::uint32_t quoteIdValue(std::string_view text) {
    const std::int64_t value = quoteIntegerValue(text);
    // Out-of-range readings become 0 rather than wrapping: "1234" gives 1234, while "-1" and
    // "4294967296" give 0.
    if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) return 0;
    return static_cast<std::uint32_t>(value);
}

DynaValueRequest DynaValueRequest::forIds(std::vector<std::uint32_t> ids, std::vector<std::int32_t> fields,
                                          std::int32_t sortField, bool descending) {
    DynaValueRequest request;
    request.classType = 4;
    request.groupType = 0;
    // The count is taken before ids is moved out below; four index ids give reqSize 4 from
    // reqBegin 0, so the request covers the whole list.
    request.reqSize = static_cast<std::uint32_t>(ids.size());
    request.goodsIds = std::move(ids);
    request.reqFields = std::move(fields);
    request.sortField = sortField;
    request.sortOrder = descending;
    return request;
}

DynaValueData_Request DynaValueRequest::build() const {
    // The last-update market time and date are always sent as 0.
    return DynaValueData_Request::builder()
        .setClassType(classType)
        .setGroupType(groupType)
        .setGoodsIdArray(goodsIds)
        .setReqFieldsArray(reqFields)
        .setSortField(sortField)
        .setSortOrder(sortOrder)
        .setReqBegin(reqBegin)
        .setReqSize(reqSize)
        .setLastUpdateMarketTime(0)
        .setLastUpdateMarketDate(0)
        .build();
}

Bytes DynaValueRequest::data() const { return messageBytes(build()); }

// The row keeps references to the field list and the element, so both must outlive it;
// readQuoteRows keeps each row inside one loop turn. Completeness is decided once, here, from the
// two counts.
QuoteRow::QuoteRow(const std::vector<std::int32_t>& fields, const DynaValueData_ReplyDynaQuota& element)
    : fields_(fields),
      element_(element),
      goodsId_(element.goodsId()),
      complete_(element.repFieldValue().size() == fields.size()) {}

std::optional<std::string_view> QuoteRow::text(std::int32_t fieldId) const {
    if (!complete_) return std::nullopt;
    auto found = std::find(fields_.begin(), fields_.end(), fieldId);
    if (found == fields_.end()) return std::nullopt;
    // The id's position in the request list picks the text: with fields {4, -120, -140}, id -140
    // reads text 2, and a repeated id always reads its first position.
    return std::string_view(element_.repFieldValue()[static_cast<std::size_t>(found - fields_.begin())]);
}

std::int64_t QuoteRow::integer(std::int32_t fieldId) const {
    auto value = text(fieldId);
    // An absent text reads 0, so 0 cannot tell a missing value from a real zero.
    return value ? quoteIntegerValue(*value) : 0;
}

std::uint32_t QuoteRow::id(std::int32_t fieldId) const {
    auto value = text(fieldId);
    return value ? quoteIdValue(*value) : 0;
}

std::optional<std::string> QuoteRow::string(std::int32_t fieldId) const {
    auto value = text(fieldId);
    if (!value) return std::nullopt;
    return std::string(*value);
}

void QuoteRow::fillCommon(GoodsModel& model) const {
    if (!complete_) return;
    for (std::int32_t field : fields_) {
        switch (field) {
        // Price is stored as a double and the other numbers as integers. Ids not handled here,
        // such as previous close 0 or turnover rate -162, are left to the screen's own hook.
        case QuoteField::kPrice: model.setPrice(static_cast<double>(integer(field))); break;
        case QuoteField::kOpen: model.setOpen(integer(field)); break;
        case QuoteField::kHigh: model.setHigh(integer(field)); break;
        case QuoteField::kLow: model.setLow(integer(field)); break;
        case QuoteField::kName: model.setGoodsName(string(field)); break;
        case QuoteField::kZhangDie: model.setZhangDie(integer(field)); break;
        case QuoteField::kZDF: model.setZDF(integer(field)); break;
        case QuoteField::kZDF5: model.setZDF5(integer(field)); break;
        case QuoteField::kDayPLR: model.setDayPLR(string(field)); break;
        case QuoteField::kPE: model.setPE(integer(field)); break;
        case QuoteField::kPB: model.setPB(integer(field)); break;
        default: break;
        }
    }
}

std::vector<GoodsModelPtr> readQuoteRows(const std::vector<std::int32_t>& fields,
                                         const std::vector<DynaValueData_ReplyDynaQuota>& elements,
                                         const std::function<void(GoodsModel&, const QuoteRow&)>& more) {
    std::vector<GoodsModelPtr> models;
    models.reserve(elements.size());
    for (const auto& element : elements) {
        QuoteRow row(fields, element);
        auto model = std::make_shared<GoodsModel>();
        // The id is set even for an incomplete element, so the list keeps the reply's length and
        // order and a screen can still match the record by id.
        model->setGoodsId(row.goodsId());
        if (row.isComplete()) {
            row.fillCommon(*model);
            // The screen hook runs only for a complete row, after the common values, so it can
            // override them.
            if (more) more(*model, row);
        }
        models.push_back(std::move(model));
    }
    return models;
}

}  // namespace zt
