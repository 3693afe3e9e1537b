/*
 * Free functions that turn a position-change record into the texts of its row.
 * combineRecordGoodsName and getDate write their result back into the record, so they need a
 * mutable record, and later calls find the cached or rewritten value.
 */
#include "CombineRecordViewModel.h"

#include "services/GoodsTableDBHelper.h"
#include "services/StockConstants.h"
#include "services/TextFormat.h"
#include "ui/ColorCustom.h"
#include "ui/StringAttribute.h"

#include <algorithm>

namespace zt {

std::string combineRecordGoodsName(CombineRecordModel& record) {
    // A name stored earlier is returned without looking it up again.
    if (record.goodsName()) return *record.goodsName();
    if (record.recordGoodsId() == 0) {
        record.setGoodsName(std::string("--"));
        return "--";
    }
    auto info = GoodsTableDBHelper::sharedGoodsTableDBHelper().getGoodsInfoWithGoodsId(record.recordGoodsId());
    // Nothing is stored for a missing security, so the next call looks it up again.
    if (!info || !info->name) return "";
    record.setGoodsName(info->name);
    record.setSpell(info->spell);
    return *info->name;
}

std::string getGoodsCodeString(const CombineRecordModel& record) {
    return PublicUnit::getGoodsCodeString(record.recordGoodsId());
}

std::string getDate(CombineRecordModel& record) {
    std::string text = record.recordDate();
    // Every blank becomes a line break. Because the result is stored back, a second call finds no
    // blanks and returns the same text.
    std::replace(text.begin(), text.end(), ' ', '\n');
    record.setRecordDate(text);
    return text;
}

AttributedString getPosChangeString(const CombineRecordModel& record) {
    // Integer division truncates toward zero: 2550 gives 25 and −150 gives −1, so shares of 2500
    // and 0 show as "25%→0%".
    auto whole = [](double share) { return static_cast<long>(static_cast<long long>(share) / 100); };
    const std::string text = formatText("%ld%%→%ld%%", whole(record.posSrc()), whole(record.posDst()));
    const std::string arrow = "→";
    // The coloured range is found by searching for the arrow in the formatted text.
    return attribute(text, C1Color(), {text.find(arrow), arrow.size()});
}

std::string getTradePrice(const CombineRecordModel& record) {
    // A price of 1234 is divided in single precision and gives "12.34".
    return formatText("%.2f", static_cast<double>(static_cast<float>(record.tradePrice()) / 100.0f));
}

}  // namespace zt
