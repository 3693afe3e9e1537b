/*
 * Styles and fills the good-news rows through the interface file's outlets: awakeFromNib sets
 * fonts and colours once, configureForGoodNewsViewModel writes a model into a list row, and the
 * detail cell fits its label to the text so the table can ask fittingHeight for the row's height.
 * Each step checks its outlet for null first.
 */
#include "equipment/EquipYRWNCells.h"

#include "foundation/NumberValue.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ScreenClass.h"
#include "ui/ViewUtility.h"

#include <cstdio>

namespace zt {

EquipYRWNTableViewCell::EquipYRWNTableViewCell(std::string reuseIdentifier)
    : DashSeparatorTableViewCell(std::move(reuseIdentifier)) {}

void EquipYRWNTableViewCell::awakeFromNib() {
    styleOutlet(titleLB, S6BoldFont(), T1Color());
    styleOutlet(summaryLB, S7Font(), T2Color());
    styleOutlet(goodsName, S7Font(), T6Color());
    styleOutlet(goodsId, S9Font(), T6Color());
    styleOutlet(goodsZDF, S5Font(), T6Color());
}

// For example 1234 becomes "001234" and 12345678 keeps its last six characters, "345678"; zero and
// negatives show "--".
std::string EquipYRWNTableViewCell::getGoodsCodeString(std::int64_t value) {
    if (value < 1) return "--";
    char text[32];
    std::snprintf(text, sizeof text, "%06lld", static_cast<long long>(value));
    std::string code = text;
    return code.size() > 6 ? code.substr(code.size() - 6) : code;
}

void EquipYRWNTableViewCell::configureForGoodNewsViewModel(const EquipYRWNModelPtr& model) {
    if (!model) return;
    if (titleLB) titleLB->setText(model->cn2() + " - " + model->cn4());
    if (summaryLB) summaryLB->setText(model->summary());
    if (goodsName) goodsName->setText(model->stockName().value_or(""));
    if (goodsId) goodsId->setText(getGoodsCodeString(integerValue(model->stockId())));
    const std::string zdf = model->zdf().value_or("");
    char change[32];
    // zdf is divided by 100 before the percent sign: "356" shows as "3.56%".
    std::snprintf(change, sizeof change, "%.2f%%", static_cast<double>(static_cast<float>(doubleValue(zdf)) / 100));
    if (goodsZDF) goodsZDF->setText(change);
    const std::int64_t value = integerValue(zdf);
    // The block's colour follows integerValue of zdf: 1 or more takes C1, below zero C2, and zero
    // T2.
    if (leftView) leftView->setBackgroundColor(value >= 1 ? C1Color() : value < 0 ? C2Color() : T2Color());
}

EquipYRWNDetailCell::EquipYRWNDetailCell(std::string reuseIdentifier) : TableViewCell(std::move(reuseIdentifier)) {
    setSelectionStyle(CellSelectionStyle::None);
}

void EquipYRWNDetailCell::awakeFromNib() {
    // Zero lines with word wrap lets the label show the whole summary over as many lines as it
    // needs.
    if (!contentLabel) return;
    contentLabel->setFont(S6Font());
    contentLabel->setTextColor(T1Color());
    contentLabel->setNumberOfLines(0);
    contentLabel->setLineBreakMode(LineBreakMode::WordWrap);
}

void EquipYRWNDetailCell::configureForGoodNewsViewModel(const std::string& text) {
    if (!contentLabel) return;
    TextAttributes attributes(S6Font(), T1Color());
    attributes.lineSpacing = scaledSize(6);
    contentLabel->setAttributedText(AttributedString(text, attributes));
    // New text changes the label's height, so layout has to run again.
    setNeedsLayout();
}

void EquipYRWNDetailCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    if (!contentLabel) return;
    Rect frame = contentLabel->frame();
    // Only the height changes; the label's width and origin stay as the interface file set them.
    frame.size.height = contentLabel->sizeThatFits({frame.width(), 0}).height;
    contentLabel->setFrame(frame);
}

double EquipYRWNDetailCell::fittingHeight(double width) {
    // Setting the table's width and forcing layout lets layoutSubviews fit the label first; the
    // row is then the label's bottom plus bottomMargin, or the cell's current height when there is
    // no label.
    setFrame({frame().x(), frame().y(), width, frame().height()});
    setNeedsLayout();
    layoutIfNeeded();
    return contentLabel ? contentLabel->frame().maxY() + bottomMargin : frame().height();
}

}  // namespace zt
