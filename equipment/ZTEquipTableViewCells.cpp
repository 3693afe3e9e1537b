#include "ZTEquipTableViewCells.h"

#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"
#include "ui/ScreenClass.h"

namespace zt {

namespace {
std::shared_ptr<Label> cellLabel(const Font& font, const Color& color, TextAlignment alignment) {
    auto label = makeView<Label>();
    label->setFont(font);
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    return label;
}
}  // namespace

ZTEquipFixedTableViewCell::ZTEquipFixedTableViewCell(std::string reuseIdentifier)
    : TableViewCell(std::move(reuseIdentifier)) {
    setSelectionStyle(CellSelectionStyle::None);
    checkButton_ = makeView<Button>();
    checkButton_->setImage(imageNamed("icon_check_normal"));
    checkButton_->setImage(imageNamed("icon_check_selected"), ControlState::Selected);
    checkButton_->onTap([this] { toggle(); });
    nameLabel_ = cellLabel(S6Font(), T1Color(), TextAlignment::Left);
    codeLabel_ = cellLabel(S8Font(), T3Color(), TextAlignment::Left);
    contentView().addSubview(checkButton_);
    contentView().addSubview(nameLabel_);
    contentView().addSubview(codeLabel_);
}

void ZTEquipFixedTableViewCell::setIsSelected(bool selected) { checkButton_->setSelected(selected); }

void ZTEquipFixedTableViewCell::configWithGoodsModel(const GoodsModelPtr& model) {
    if (!model) return;
    nameLabel_->setText(model->goodsName().value_or(""));
    codeLabel_->setText(model->getGoodsCodeString());
}

void ZTEquipFixedTableViewCell::toggle() {
    const bool checked = !checkButton_->isSelected();
    checkButton_->setSelected(checked);
    auto delegate = delegate_.lock();
    if (!delegate) return;
    if (checked) delegate->addArray(codeLabel_->text());
    else delegate->delArray(codeLabel_->text());
}

void ZTEquipFixedTableViewCell::prepareForReuse() {
    nameLabel_->setText("");
    codeLabel_->setText("");
    checkButton_->setSelected(false);
}

void ZTEquipFixedTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const Rect b = contentView().bounds();
    const double box = scaledSize(30);
    checkButton_->setFrame({{0, (b.height() - box) / 2}, {box, box}});
    const double x = box + 2, half = b.height() / 2;
    nameLabel_->setFrame({{x, half - scaledSize(20)}, {std::max(0.0, b.width() - x), scaledSize(20)}});
    codeLabel_->setFrame({{x, half + 2}, {std::max(0.0, b.width() - x), scaledSize(16)}});
}

ZTEquipContentTableViewCell::ZTEquipContentTableViewCell(std::string reuseIdentifier)
    : TableViewCell(std::move(reuseIdentifier)) {
    setSelectionStyle(CellSelectionStyle::None);
    priceLabel_ = cellLabel(S6BoldFont(), T1Color(), TextAlignment::Center);
    zdfLabel_ = cellLabel(S6Font(), T1Color(), TextAlignment::Center);
    contentView().addSubview(priceLabel_);
    contentView().addSubview(zdfLabel_);
}

void ZTEquipContentTableViewCell::configWithGoodsModelForEquip(const GoodsModelPtr& model) {
    if (!model) return;
    priceLabel_->setText(model->getPriceString());
    zdfLabel_->setText(model->joinPlusSignBeforeZDF());
    zdfLabel_->setTextColor(model->getZDFBackgroundColor());
}

void ZTEquipContentTableViewCell::prepareForReuse() {
    priceLabel_->setText("");
    zdfLabel_->setText("");
}

void ZTEquipContentTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const Rect b = contentView().bounds();
    const double column = b.width() / 7;
    priceLabel_->setFrame({{0, 0}, {column, b.height()}});
    zdfLabel_->setFrame({{column, 0}, {column, b.height()}});
}

}  // namespace zt
