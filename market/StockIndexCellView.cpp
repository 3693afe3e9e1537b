/*
 * Builds an index tile's four subviews once, fills them from a goods record, and places them by
 * hand in layoutSubviews from the bounds.
 */
#include "StockIndexCellView.h"

#include "foundation/StringTable.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ScreenClass.h"

namespace zt {

StockIndexCellView::StockIndexCellView(const Rect& frame) : View(frame) {
    stockNameLabel_ = makeView<Label>();
    stockNameLabel_->setFont(S8Font());
    stockNameLabel_->setTextColor(T6Color());
    // The name wraps onto at most two lines inside its narrow fixed-width column.
    stockNameLabel_->setNumberOfLines(2);
    stockNameLabel_->setLineBreakMode(LineBreakMode::WordWrap);
    priceLabel_ = makeView<Label>();
    priceLabel_->setFont(S3BoldFont());
    priceLabel_->setTextColor(T6Color());
    infoLabel_ = makeView<Label>();
    infoLabel_->setFont(S9Font());
    infoLabel_->setTextColor(T6Color());
    infoLabel_->setLineBreakMode(LineBreakMode::Clip);
    iconImageView_ = makeView<ImageView>();
    for (auto view : std::initializer_list<std::shared_ptr<View>>{stockNameLabel_, priceLabel_, iconImageView_, infoLabel_})
        addSubview(view);
}

void StockIndexCellView::configWithGoodsModel(const GoodsModelPtr& model) {
    if (!model) return;
    setBackgroundColor(model->getZDFBackgroundColor());
    // A record with no name shows an empty string; the info line joins the percent and the change
    // with two spaces.
    stockNameLabel_->setText(model->goodsId() == 0 ? localizedString("主要指数") : model->goodsName().value_or(""));
    priceLabel_->setAttributedText(model->getAttributedPriceString());
    iconImageView_->setImage(model->upOrDownIconImage());
    infoLabel_->setText(model->getZDFPercentString() + "  " + model->getZhangDieString());
}

void StockIndexCellView::layoutSubviews() {
    const Rect b = bounds();
    const double top = scaledSize(10), left = scaledSize(9), bottom = scaledSize(9), nameWidth = scaledSize(28);
    // If scaledSize returns its argument and the bounds are 120 by 60, the name sits at (9, 10),
    // 28 wide and 41 high, with its bottom at 51. The price sits at x 46, y 6, 68 wide. The icon
    // spans y 42 to 53. The info label starts at (52, 28), 62 wide and 28 high.
    const Rect name{{left, top}, {nameWidth, std::max(0.0, b.height() - top - bottom)}};
    stockNameLabel_->setFrame(name);
    const double priceX = name.maxX() + scaledSize(9);
    const Rect price{{priceX, name.y() - scaledSize(4)}, {std::max(0.0, b.width() - scaledSize(6) - priceX), scaledSize(20)}};
    priceLabel_->setFrame(price);
    const Size icon{scaledSize(5), scaledSize(11)};
    const Rect iconRect{{priceX, name.maxY() + scaledSize(2) - icon.height}, icon};
    iconImageView_->setFrame(iconRect);
    const double infoX = iconRect.maxX() + 1, infoY = price.maxY() + scaledSize(2);
    // Widths and heights are clamped at zero when the bounds are too small to hold the tile.
    infoLabel_->setFrame({{infoX, infoY}, {std::max(0.0, price.maxX() - infoX), std::max(0.0, name.maxY() + scaledSize(5) - infoY)}});
}

}  // namespace zt
