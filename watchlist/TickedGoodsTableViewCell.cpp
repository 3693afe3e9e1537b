/*
 * Builds a tickable goods row: a tick image at the left with the name and code labels stacked
 * beside it. Selection shows only through the tick image's highlighted state, because an empty
 * selected background view replaces the platform's tint. Subclasses place the views through
 * layoutTickAndLabels.
 */
#include "TickedGoodsTableViewCell.h"

#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"

namespace zt {

TickedGoodsTableViewCell::TickedGoodsTableViewCell(std::string reuseIdentifier) : DashSeparatorTableViewCell(std::move(reuseIdentifier)) {
    setSelectedBackgroundView(std::make_shared<View>());
    checkImageView_ = std::make_shared<ImageView>();
    checkImageView_->setImage(originalImageNamed("icon_tick_normal"));
    checkImageView_->setHighlightedImage(originalImageNamed("icon_tick_selected"));
    checkImageView_->setContentMode(ContentMode::Center);
    nameLabel_ = std::make_shared<Label>();
    nameLabel_->setFont(S6Font());
    nameLabel_->setTextColor(T1Color());
    codeLabel_ = std::make_shared<Label>();
    codeLabel_->setFont(S8Font());
    codeLabel_->setTextColor(T3Color());
    contentView().addSubview(checkImageView_);
    contentView().addSubview(nameLabel_);
    contentView().addSubview(codeLabel_);
}

void TickedGoodsTableViewCell::layoutTickAndLabels(double tickWidth, double textWidth) {
    const double height = contentView().bounds().height();
    checkImageView_->setFrame({0, 0, tickWidth, height});
    // The name spans 15% to 55% of the height and the code spans 55% to 85%; on a 58-point row the
    // name runs from 8.7 to 31.9 and the code from 31.9 to 49.3.
    nameLabel_->setFrame({tickWidth, height * 0.15, textWidth, height * 0.4});
    codeLabel_->setFrame({tickWidth, height * 0.55, textWidth, height * 0.3});
}

void TickedGoodsTableViewCell::configWithGoodsModel(const GoodsModelPtr& goods) {
    if (!goods) return;
    nameLabel_->setText(goods->goodsName().value_or(""));
    codeLabel_->setText(goods->getGoodsCodeString());
}

void TickedGoodsTableViewCell::setSelected(bool selected, bool animated) {
    DashSeparatorTableViewCell::setSelected(selected, animated);
    checkImageView_->setHighlighted(selected);
}

void TickedGoodsTableViewCell::prepareForReuse() {
    // Reuse unticks through the override, so the tick image is reset together with the selection.
    setSelected(false);
    nameLabel_->setText("");
    codeLabel_->setText("");
}

}  // namespace zt
