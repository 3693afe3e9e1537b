#include "equipment/EquipYRWNCells.h"

#include "foundation/NumberValue.h"
#include "equipment/EquipLabel.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ScreenClass.h"

#include <cstdio>

namespace zt {

namespace {

// The list row's sizes on the base class.
constexpr double kBlockWidth = 80, kMargin = 10;

}  // namespace

EquipYRWNTableViewCell::EquipYRWNTableViewCell(std::string reuseIdentifier)
    : DashSeparatorTableViewCell(std::move(reuseIdentifier)) {
    leftView_ = makeView<View>();
    goodsName_ = equipLabel(S7Font(), T6Color(), TextAlignment::Center);
    goodsId_ = equipLabel(S9Font(), T6Color(), TextAlignment::Center);
    goodsZDF_ = equipLabel(S5Font(), T6Color(), TextAlignment::Center);
    titleLB_ = equipLabel(S6BoldFont(), T1Color());
    summaryLB_ = equipLabel(S7Font(), T2Color());
    summaryLB_->setNumberOfLines(2);
    summaryLB_->setLineBreakMode(LineBreakMode::TruncateTail);
    titleLB_->setLineBreakMode(LineBreakMode::TruncateTail);
    for (auto& label : {goodsName_, goodsId_, goodsZDF_}) leftView_->addSubview(label);
    contentView().addSubview(leftView_);
    contentView().addSubview(titleLB_);
    contentView().addSubview(summaryLB_);
}

std::string EquipYRWNTableViewCell::getGoodsCodeString(std::int64_t value) {
    if (value < 1) return "--";
    char text[32];
    std::snprintf(text, sizeof text, "%06lld", static_cast<long long>(value));
    std::string code = text;
    return code.size() > 6 ? code.substr(code.size() - 6) : code;
}

void EquipYRWNTableViewCell::configureForGoodNewsViewModel(const EquipYRWNModelPtr& model) {
    if (!model) return;
    titleLB_->setText(model->cn2() + " - " + model->cn4());
    summaryLB_->setText(model->summary());
    goodsName_->setText(model->stockName().value_or(""));
    goodsId_->setText(getGoodsCodeString(integerValue(model->stockId())));
    const std::string zdf = model->zdf().value_or("");
    char change[32];
    std::snprintf(change, sizeof change, "%.2f%%", static_cast<double>(static_cast<float>(doubleValue(zdf)) / 100));
    goodsZDF_->setText(change);
    const std::int64_t value = integerValue(zdf);
    leftView_->setBackgroundColor(value >= 1 ? C1Color() : value < 0 ? C2Color() : T2Color());
}

void EquipYRWNTableViewCell::layoutSubviews() {
    DashSeparatorTableViewCell::layoutSubviews();
    const Rect b = contentView().bounds();
    const double margin = scaledSize(kMargin), block = scaledSize(kBlockWidth);
    leftView_->setFrame({{margin, margin}, {block, std::max(0.0, b.height() - 2 * margin)}});
    const Rect l = leftView_->bounds();
    const double nameHeight = goodsName_->font().metrics().lineHeight();
    const double idHeight = goodsId_->font().metrics().lineHeight();
    const double zdfHeight = goodsZDF_->font().metrics().lineHeight();
    const double top = std::max(0.0, (l.height() - nameHeight - idHeight - zdfHeight) / 2);
    goodsName_->setFrame({{2, top}, {l.width() - 4, nameHeight}});
    goodsId_->setFrame({{2, top + nameHeight}, {l.width() - 4, idHeight}});
    goodsZDF_->setFrame({{2, top + nameHeight + idHeight}, {l.width() - 4, zdfHeight}});
    const double x = leftView_->frame().maxX() + margin;
    const double width = std::max(0.0, b.width() - x - margin);
    const double titleHeight = titleLB_->font().metrics().lineHeight();
    titleLB_->setFrame({{x, margin}, {width, titleHeight}});
    const double summaryTop = margin + titleHeight + scaledSize(4);
    summaryLB_->setFrame({{x, summaryTop}, {width, std::max(0.0, b.height() - summaryTop - margin)}});
}

EquipYRWNDetailCell::EquipYRWNDetailCell(std::string reuseIdentifier) : TableViewCell(std::move(reuseIdentifier)) {
    setSelectionStyle(CellSelectionStyle::None);
    contentLabel_ = equipLabel(S6Font(), T1Color());
    contentLabel_->setNumberOfLines(0);
    contentLabel_->setLineBreakMode(LineBreakMode::WordWrap);
    contentView().addSubview(contentLabel_);
}

void EquipYRWNDetailCell::configureForGoodNewsViewModel(const std::string& text) {
    TextAttributes attributes(S6Font(), T1Color());
    attributes.lineSpacing = scaledSize(6);
    contentLabel_->setAttributedText(AttributedString(text, attributes));
    setNeedsLayout();
}

void EquipYRWNDetailCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const double margin = scaledSize(15);
    const double width = std::max(0.0, contentView().bounds().width() - 2 * margin);
    contentLabel_->setFrame({{margin, margin}, {width, contentLabel_->sizeThatFits({width, 0}).height}});
}

double EquipYRWNDetailCell::fittingHeight(double width) {
    setFrame({frame().x(), frame().y(), width, frame().height()});
    contentView().setFrame(bounds());
    setNeedsLayout();
    layoutIfNeeded();
    return contentLabel_->frame().maxY() + scaledSize(15);
}

}  // namespace zt
