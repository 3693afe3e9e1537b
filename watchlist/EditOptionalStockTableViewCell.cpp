#include "EditOptionalStockTableViewCell.h"

#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"
#include "ui/ScreenClass.h"

namespace zt {

EditOptionalStockTableViewCell::EditOptionalStockTableViewCell(std::string reuseIdentifier)
    : DashSeparatorTableViewCell(std::move(reuseIdentifier)) {
    // A ticked row shows its tick, not a tint.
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
    topBtn_ = std::make_shared<Button>();
    topBtn_->setTitle("置顶");
    topBtn_->setTitleFont(S7Font());
    topBtn_->setTitleColor(C3Color());
    for (const auto& view : std::initializer_list<std::shared_ptr<View>>{checkImageView_, nameLabel_, codeLabel_, topBtn_})
        contentView().addSubview(view);
}

void EditOptionalStockTableViewCell::layoutSubviews() {
    DashSeparatorTableViewCell::layoutSubviews();
    const Rect bounds = contentView().bounds();
    const double tick = scaledSize(44), left = scaledSize(8), button = scaledSize(60);
    checkImageView_->setFrame({left, 0, tick, bounds.height()});
    const double textX = left + tick, textWidth = std::max(0.0, bounds.width() - textX - button);
    nameLabel_->setFrame({textX, bounds.height() * 0.15, textWidth, bounds.height() * 0.4});
    codeLabel_->setFrame({textX, bounds.height() * 0.55, textWidth, bounds.height() * 0.3});
    topBtn_->setFrame({bounds.width() - button, 0, button, bounds.height()});
}

void EditOptionalStockTableViewCell::configWithGoodsModel(const GoodsModelPtr& goods) {
    if (!goods) return;
    nameLabel_->setText(goods->goodsName().value_or(""));
    codeLabel_->setText(goods->getGoodsCodeString());
}

void EditOptionalStockTableViewCell::setSelected(bool selected, bool animated) {
    DashSeparatorTableViewCell::setSelected(selected, animated);
    checkImageView_->setHighlighted(selected);
}

void EditOptionalStockTableViewCell::prepareForReuse() {
    setSelected(false);
    nameLabel_->setText("");
    codeLabel_->setText("");
}

}  // namespace zt
