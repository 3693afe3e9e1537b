/*
 * Two table rows of the detail page. The assessment row styles its outlets once loaded, fills them
 * from a bean and picks the icon from a fixed table of section titles; layout makes the text label
 * as tall as its wrapped text, and fittingHeight forces that layout at a given width to measure
 * the row. The goods row shows code, name, price and change of a goods record.
 */
#include "DetailCells.h"

#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"
#include "ui/ViewUtility.h"

namespace zt {

AssessStockCell::AssessStockCell(std::string reuseIdentifier) : DashSeparatorTableViewCell(std::move(reuseIdentifier)) {}

std::string AssessStockCell::iconNameForTitle(const std::string& title) {
    static const std::pair<const char*, const char*> kIcons[] = {
        {"个股趋势", "icon_assess01"}, {"消息评测", "icon_assess04"}, {"公司运营", "icon_assess02"},
        {"机构动向", "icon_assess03"}, {"板块走势", "icon_assess05"}, {"行业背景", "icon_assess06"},
    };
    // Exact title match against the six sections; any other title gives "".
    for (const auto& [sectionTitle, image] : kIcons)
        if (title == sectionTitle) return image;
    return {};
}

void AssessStockCell::awakeFromNib() {
    // Outlets left unset by the interface file are skipped here and in every other method.
    if (titleLabel) {
        titleLabel->setFont(S8Font());
        titleLabel->setTextColor(T1Color());
    }
    if (infoLabel) {
        infoLabel->setFont(S8Font());
        infoLabel->setTextColor(T2Color());
        infoLabel->setNumberOfLines(0);
        infoLabel->setLineBreakMode(LineBreakMode::WordWrap);
    }
}

void AssessStockCell::configureForAssessBeanViewModel(const AssessBeanModel& item) {
    const auto& bean = item.assessBean();
    // An item without a bean leaves the row as it was.
    if (!bean) return;
    if (titleLabel) titleLabel->setText(bean->title());
    if (infoLabel) infoLabel->setText(bean->content());
    // A title of none of the sections keeps the icon shown before.
    if (auto name = iconNameForTitle(bean->title()); !name.empty()) {
        iconName_ = name;
        if (icon) icon->setImage(imageNamed(name));
    }
    setNeedsLayout();
}

void AssessStockCell::layoutSubviews() {
    DashSeparatorTableViewCell::layoutSubviews();
    if (!infoLabel) return;
    // The text wraps at the width the label has been laid out with.
    Rect frame = infoLabel->frame();
    frame.size.height = infoLabel->sizeThatFits({frame.width(), 0}).height;
    infoLabel->setFrame(frame);
}

double AssessStockCell::fittingHeight(double width) {
    // Only the width changes; the layout runs at once, so the label's frame below already holds
    // its wrapped height.
    setFrame({frame().x(), frame().y(), width, frame().height()});
    setNeedsLayout();
    layoutIfNeeded();
    // The label's bottom plus the margin: a label ending at 62 gives a row of 72; without the
    // label, the row keeps its current height.
    return infoLabel ? infoLabel->frame().maxY() + bottomMargin : frame().height();
}

BKTableViewCell::BKTableViewCell(std::string reuseIdentifier) : DashSeparatorTableViewCell(std::move(reuseIdentifier)) {}

void BKTableViewCell::awakeFromNib() {
    styleOutlet(goodsName, S6Font(), T1Color());
    styleOutlet(goodsID, S8Font(), T3Color());
    styleOutlet(goodsPrice, S6Font(), T1Color());
    styleOutlet(goodsRatio, S6Font(), T1Color());
}

void BKTableViewCell::configWithGoodsModel(const GoodsModelPtr& goods) {
    if (!goods) return;
    if (goodsID) goodsID->setText(goods->getGoodsCodeString());
    if (goodsName) goodsName->setText(goods->goodsName().value_or(""));
    if (goodsRatio) {
        goodsRatio->setText(goods->joinPlusSignBeforeZDF());
        // The change text takes the colour the record gives it.
        goodsRatio->setTextColor(goods->getColor());
    }
    if (goodsPrice) goodsPrice->setText(goods->getPriceString());
    setNeedsLayout();
}

}  // namespace zt
