/*
 * Builds and fills one stock search row: a code label, a name label and a toggle button whose
 * selected image marks a security already held in the given category. The constructor creates the
 * three subviews once, and layoutSubviews places them left to right across the content view.
 * configWithGoodsModel writes a security's text and asks the shared OptionalStockManager for the
 * button state. prepareForReuse restores the constructor's colors, so a focus row's tint does not
 * carry over to the next security shown in the recycled cell.
 */
#include "SearchResultTableViewCell.h"

#include "OptionalStockManager.h"

#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"
#include "ui/ScreenClass.h"

namespace zt {

SearchResultTableViewCell::SearchResultTableViewCell(std::string reuseIdentifier) : TableViewCell(std::move(reuseIdentifier)) {
    stockCodeLabel_ = std::make_shared<Label>();
    stockCodeLabel_->setFont(S6Font());
    stockCodeLabel_->setTextColor(T2Color());
    stockNameLabel_ = std::make_shared<Label>();
    stockNameLabel_->setFont(S6Font());
    stockNameLabel_->setTextColor(T1Color());
    button_ = std::make_shared<Button>();
    button_->setImage(originalImageNamed("icon_addoption"));
    // The delete image is set for Selected and for Selected plus Highlighted, so a held row keeps
    // that icon while it is pressed.
    button_->setImage(originalImageNamed("icon_deleteoption"), ControlState::Selected);
    button_->setImage(originalImageNamed("icon_deleteoption"), ControlState::Selected | ControlState::Highlighted);
    contentView().addSubview(stockCodeLabel_);
    contentView().addSubview(stockNameLabel_);
    contentView().addSubview(button_);
}

void SearchResultTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const Rect bounds = contentView().bounds();
    const double codeX = scaledSize(22), codeWidth = scaledSize(95);
    const double buttonWidth = scaledSize(44), buttonInset = scaledSize(14);
    // If scaledSize returned its argument unchanged, a 375-wide row would give a button x of 375 -
    // 14 - 44 = 317, a name x of 117 and a name width of 200; the name width is clamped at zero on
    // narrow rows.
    const double buttonX = bounds.width() - buttonInset - buttonWidth;
    stockCodeLabel_->setFrame({codeX, 0, codeWidth, bounds.height()});
    stockNameLabel_->setFrame({codeX + codeWidth, 0, std::max(0.0, buttonX - codeX - codeWidth), bounds.height()});
    button_->setFrame({buttonX, 0, buttonWidth, bounds.height()});
}

void SearchResultTableViewCell::configWithGoodsModel(const GoodsModelPtr& goods, const std::string& type) {
    configWithGoodsModel(goods, false, type);
}

void SearchResultTableViewCell::configWithGoodsModel(const GoodsModelPtr& goods, bool isFocus, const std::string& type) {
    if (!goods) return;
    stockCodeLabel_->setText(goods->getGoodsCodeString());
    stockNameLabel_->setText(goods->goodsName().value_or(""));
    button_->setSelected(OptionalStockManager::sharedOptionalStockManager().isExistInAllOptionalStocks(goods, type));
    // Only the focus case sets a color; a non-focus call relies on prepareForReuse having restored
    // the default colors.
    if (isFocus) {
        stockCodeLabel_->setTextColor(C3Color());
        stockNameLabel_->setTextColor(C3Color());
    }
}

void SearchResultTableViewCell::prepareForReuse() {
    stockCodeLabel_->setText("");
    stockNameLabel_->setText("");
    stockCodeLabel_->setTextColor(T2Color());
    stockNameLabel_->setTextColor(T1Color());
    button_->setSelected(false);
}

}  // namespace zt
