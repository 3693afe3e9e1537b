/*
 * Implements a detail-table row. Eight labels are made once in the constructor and laid out in
 * four quarter-wide columns, with several labels sharing a column's space.
 * configureCellForGoodsModel picks the position or record form by type. Each form empties or hides
 * the labels it does not use, because a reused cell still carries the previous row's texts.
 */
#include "BuyCombineDetailTableViewCell.h"

#include "community/CombineRecordViewModel.h"
#include "foundation/StringTable.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ScreenClass.h"

namespace zt {

BuyCombineDetailTableViewCell::BuyCombineDetailTableViewCell(std::string reuseIdentifier)
    : DashSeparatorTableViewCell(std::move(reuseIdentifier)) {
    // All eight labels are created centred and added to the content view before awakeFromNib gives
    // them fonts.
    for (auto* label : {&locationRatio_, &goodsName_, &goodsID_, &goodsPrice_, &customLabel_, &zdfLabel_, &date_, &createTime_}) {
        *label = std::make_shared<Label>();
        (*label)->setTextAlignment(TextAlignment::Center);
        contentView().addSubview(*label);
    }
    // Colours the code does not set are the layout's.
    goodsPrice_->setTextColor(T1Color());
    customLabel_->setTextColor(T1Color());
    zdfLabel_->setTextColor(T6Color());
    date_->setTextColor(T1Color());
    zdfLabel_->setHidden(true);
    // Called last, so its fonts and colours apply to the labels just created.
    awakeFromNib();
}

void BuyCombineDetailTableViewCell::awakeFromNib() {
    locationRatio_->setFont(S6Font());
    locationRatio_->setTextColor(T2Color());
    goodsName_->setFont(S7Font());
    goodsName_->setTextColor(T1Color());
    goodsID_->setFont(S9Font());
    goodsID_->setTextColor(T2Color());
    goodsPrice_->setFont(S6Font());
    customLabel_->setFont(S6Font());
    customLabel_->setNumberOfLines(0);
    zdfLabel_->setFont(S6Font());
    date_->setFont(S6Font());
    date_->setNumberOfLines(0);
    createTime_->setFont(S6Font());
    createTime_->setTextColor(T1Color());
    createTime_->setNumberOfLines(0);
}

void BuyCombineDetailTableViewCell::layoutSubviews() {
    DashSeparatorTableViewCell::layoutSubviews();
    // w is a quarter of the row, one column.
    const double w = bounds().width() / 4, h = bounds().height();
    locationRatio_->setFrame({{0, 0}, {w, h}});
    date_->setFrame({{0, 0}, {w, h}});
    // The name's frame ends exactly where the code's begins, one scaled point below the middle, so
    // the pair reads as a block about the centre.
    goodsName_->setFrame({{w, h / 2 - scaledSize(19)}, {w, scaledSize(20)}});
    goodsID_->setFrame({{w, h / 2 + scaledSize(1)}, {w, scaledSize(17)}});
    goodsPrice_->setFrame({{2 * w, 0}, {w, h}});
    customLabel_->setFrame({{3 * w, 0}, {w, h}});
    createTime_->setFrame({{3 * w, 0}, {w, h}});
    // The badge is at most 72 scaled wide, leaves at least 4 on each side, and is centred in the
    // last column.
    const double badgeWidth = std::min(w - scaledSize(8), scaledSize(72)), badgeHeight = scaledSize(26);
    zdfLabel_->setFrame({{3 * w + (w - badgeWidth) / 2, (h - badgeHeight) / 2}, {badgeWidth, badgeHeight}});
}

void BuyCombineDetailTableViewCell::configureCellForGoodsModel(const Item& model, std::int64_t type, const std::string& lastText) {
    if (type == 0) {
        // get_if gives null when the variant holds the other kind, and a null pointer is skipped
        // too. Layout is still requested.
        if (auto* goods = std::get_if<GoodsModelPtr>(&model); goods && *goods) configurePosition(**goods, lastText);
    } else if (auto* record = std::get_if<CombineRecordModelPtr>(&model); record && *record) {
        configureRecord(**record, lastText);
    }
    setNeedsLayout();
}

void BuyCombineDetailTableViewCell::configurePosition(GoodsModel& model, const std::string& lastText) {
    // Resets what the other modes and the record form may have shown.
    zdfLabel_->setHidden(true);
    locationRatio_->setText(model.getVolRatioString());
    goodsName_->setText(model.goodsName().value_or(""));
    goodsID_->setText(model.getGoodsCodeString());
    goodsPrice_->setText(model.getPriceString());
    customLabel_->setBackgroundColor(Color::clear());
    customLabel_->setText("");
    createTime_->setText("");
    date_->setText("");
    // The fourth column is chosen by comparing the title with the localized titles. A title that
    // matches none leaves every fourth-column label empty.
    if (lastText == localizedString("涨跌幅")) {
        zdfLabel_->setHidden(false);
        zdfLabel_->setText(model.joinPlusSignBeforeZDF());
        zdfLabel_->setBackgroundColor(model.getZDFBackgroundColor());
        zdfLabel_->setTextColor(T6Color());
    } else if (lastText == localizedString("建仓时间")) {
        createTime_->setText(model.getCreateTime());
    } else if (lastText == localizedString("成本价格")) {
        customLabel_->setText(model.getCostPrice());
        customLabel_->setTextColor(T1Color());
    } else if (lastText == localizedString("浮动盈亏")) {
        customLabel_->setText(model.getFloatValue());
        customLabel_->setTextColor(model.getFloatValueColor());
    }
}

void BuyCombineDetailTableViewCell::configureRecord(CombineRecordModel& record, const std::string& lastText) {
    zdfLabel_->setHidden(true);
    date_->setTextColor(T1Color());
    goodsPrice_->setTextColor(T1Color());
    createTime_->setText("");
    locationRatio_->setText("");
    const std::string day = getDate(record);
    date_->setText(day);
    // A date containing the localized word for today colours both the date and the kind of change
    // in C1.
    if (day.find(localizedString("今天")) != std::string::npos) {
        date_->setTextColor(C1Color());
        goodsPrice_->setTextColor(C1Color());
    }
    goodsName_->setText(combineRecordGoodsName(record));
    goodsID_->setText(getGoodsCodeString(record));
    customLabel_->setBackgroundColor(Color::clear());
    static const char* const kKinds[] = {"建仓", "加仓", "平仓", "减仓"};
    const auto kind = static_cast<std::int64_t>(record.tradeType());
    // Trade types 1 to 4 map to the four kinds in order; any other value shows nothing. Example: 3
    // shows the localized "平仓".
    goodsPrice_->setText(kind >= 1 && kind <= 4 ? localizedString(kKinds[kind - 1]) : std::string());
    // As with positions, an unmatched title leaves the last column's text as it was set by earlier
    // rows.
    if (lastText == localizedString("仓位变化")) {
        customLabel_->setTextColor(T2Color());
        customLabel_->setAttributedText(getPosChangeString(record));
    } else if (lastText == localizedString("成交价")) {
        customLabel_->setTextColor(T1Color());
        customLabel_->setText(getTradePrice(record));
    }
}

}  // namespace zt
