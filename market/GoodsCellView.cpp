/*
 * Styles and fills the shared quote row view and wraps it in a table cell and a collection cell.
 * Each wrapper loads its own copy of the view from the interface file in its constructor and adds
 * it to its content view. On reuse it empties the view's texts. On layout it sizes the view to the
 * full width and to the content height less one point, never below zero. Callers fill a row
 * through the wrapped view's configWithGoodsModel.
 */
#include "GoodsCellView.h"

#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ViewUtility.h"

namespace zt {

void GoodsCellView::awakeFromNib() {
    // Only fonts and text colours are set here; the change badge's background is set per record in
    // configWithGoodsModel.
    goodsNameLabel->setFont(S6Font());
    goodsNameLabel->setTextColor(T1Color());
    goodsIdLabel->setFont(S8Font());
    goodsIdLabel->setTextColor(T3Color());
    priceLabel->setFont(S6BoldFont());
    priceLabel->setTextColor(T1Color());
    rangeLabel->setFont(S6Font());
    rangeLabel->setTextColor(T6Color());
}

void GoodsCellView::configWithGoodsModel(const GoodsModelPtr& model) {
    if (!model) return;
    goodsIdLabel->setText(model->getGoodsCodeString());
    // A record with no name shows an empty name.
    goodsNameLabel->setText(model->goodsName().value_or(""));
    rangeLabel->setText(model->joinPlusSignBeforeZDF());
    rangeLabel->setBackgroundColor(model->getZDFBackgroundColor());
    priceLabel->setText(model->getPriceString());
}

void GoodsCellView::clearTexts() {
    for (auto* label : {goodsNameLabel.get(), goodsIdLabel.get(), priceLabel.get(), rangeLabel.get()}) label->setText("");
}

std::shared_ptr<GoodsCellView> GoodsCellView::loadFromNib() {
    // The cast gives null if the file's root view is not a GoodsCellView.
    return std::dynamic_pointer_cast<GoodsCellView>(zt::loadFromNib("GoodsCellView"));
}

GoodsTableViewCell::GoodsTableViewCell(std::string reuseIdentifier) : DashSeparatorTableViewCell(std::move(reuseIdentifier)) {
    setBackgroundColor(B2Color());
    // Rows show no highlight when tapped.
    setSelectionStyle(CellSelectionStyle::None);
    goodsCellView_ = GoodsCellView::loadFromNib();
    contentView().addSubview(goodsCellView_);
}

void GoodsTableViewCell::prepareForReuse() { goodsCellView_->clearTexts(); }

void GoodsTableViewCell::layoutSubviews() {
    DashSeparatorTableViewCell::layoutSubviews();
    const Rect b = contentView().bounds();
    // Example: a content 44 high gives a view 43 high; a content under 1 high gives 0 rather than
    // a negative height.
    goodsCellView_->setFrame({{0, 0}, {b.width(), std::max(0.0, b.height() - 1)}});
}

GoodsCollectionViewCell::GoodsCollectionViewCell(std::string reuseIdentifier)
    : DashSeparatorCollectionViewCell(std::move(reuseIdentifier)) {
    setBackgroundColor(Color::white());
    goodsCellView_ = GoodsCellView::loadFromNib();
    contentView().addSubview(goodsCellView_);
}

void GoodsCollectionViewCell::prepareForReuse() { goodsCellView_->clearTexts(); }

void GoodsCollectionViewCell::layoutSubviews() {
    DashSeparatorCollectionViewCell::layoutSubviews();
    const Rect b = contentView().bounds();
    goodsCellView_->setFrame({{0, 0}, {b.width(), std::max(0.0, b.height() - 1)}});
}

}  // namespace zt
