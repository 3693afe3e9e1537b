/*
 * Fills the two halves of an equipment-table row. The fixed half adds a check box at the left edge
 * of the inherited name-and-code cell and shifts the inherited labels right by the box's width
 * through labelsLeading. It reports each tap to a weakly held delegate as adding or removing the
 * row's code text. The box's shown state comes from setIsSelected, but it is only applied inside
 * configWithGoodsModel, so setIsSelected must be called first. The content half only fills its
 * eight labels from a goods record.
 */
#include "ZTEquipTableViewCells.h"

#include "ui/ColorCustom.h"
#include "ui/ImageUtility.h"
#include "ui/ScreenClass.h"

#include <cstdlib>

namespace zt {

namespace {
// The check box's width: 40, 52 on the large class, 45 on the medium one.
double checkBoxWidth() { return scaledSize(40); }
}  // namespace

ZTEquipFixedTableViewCell::ZTEquipFixedTableViewCell(std::string reuseIdentifier)
    : ZTFixedTableViewCell(std::move(reuseIdentifier)) {
    checkButton_ = makeView<Button>();
    checkButton_->setImage(imageNamed("icon_optional_unchecked"));
    checkButton_->setImage(imageNamed("icon_optional_checked"), ControlState::Selected);
    // The button is a subview the cell owns, so the captured this lives as long as the tap can
    // fire.
    checkButton_->onTap([this] { toggle(); });
    contentView().addSubview(checkButton_);
}

void ZTEquipFixedTableViewCell::setIsSelected(bool selected) { isSelected_ = selected; }

void ZTEquipFixedTableViewCell::configWithGoodsModel(const GoodsModelPtr& model) {
    // A null record leaves the box and every label as they were.
    if (!model) return;
    checkButton_->setSelected(isSelected_);
    ZTFixedTableViewCell::configWithGoodsModel(model);
}

void ZTEquipFixedTableViewCell::toggle() {
    // The new state inverts the button's shown state, not isSelected_: with the box shown checked,
    // checked is false and delArray gets the code label's text.
    const bool checked = !checkButton_->isSelected();
    checkButton_->setSelected(checked);
    auto delegate = delegate_.lock();
    // With the delegate gone, the box still flips but nothing is reported.
    if (!delegate) return;
    if (checked) delegate->addArray(codeLabel().text());
    else delegate->delArray(codeLabel().text());
}

void ZTEquipFixedTableViewCell::prepareForReuse() {
    ZTFixedTableViewCell::prepareForReuse();
    // Runs after the base reset, so a reused row shows an empty box until it is configured again.
    checkButton_->setSelected(false);
}

// The inherited labels start this far in, which places them right of the box that layoutSubviews
// sets at x 0 with the same width.
double ZTEquipFixedTableViewCell::labelsLeading() const { return checkBoxWidth(); }

void ZTEquipFixedTableViewCell::layoutSubviews() {
    ZTFixedTableViewCell::layoutSubviews();
    const Rect b = contentView().bounds();
    // Placed after the base layout so it uses the final bounds, spanning the full content height.
    checkButton_->setFrame({{0, 0}, {checkBoxWidth(), b.height()}});
}

ZTEquipContentTableViewCell::ZTEquipContentTableViewCell(std::string reuseIdentifier)
    : ZTContentTableViewCell(std::move(reuseIdentifier), kEquipColumns) {}

void ZTEquipContentTableViewCell::configWithGoodsModelForEquip(const GoodsModelPtr& model) {
    if (!model) return;
    priceLabel().setText(model->getPriceString());
    zdfLabel().setText(model->joinPlusSignBeforeZDF());
    zdfLabel().setBackgroundColor(model->getZDFBackgroundColor());
    const std::string plr = model->getDayPLR();
    plrLabel().setText(plr);
    // The text comes from getDayPLR, but the colour comes from the raw dayPLR read as a number. A
    // missing value counts as 0, and so does text that strtod cannot parse.
    plrLabel().setTextColor(model->getTextColor(std::strtod(model->dayPLR().value_or("0").c_str(), nullptr)));
    zljlLabel().setText(model->getBigamtString());
    zljlLabel().setTextColor(model->getTextColor(static_cast<double>(model->bigamt())));
    hyLabel().setText(model->BKName().value_or(""));
    zdf5Label().setText(model->joinPlusSignBeforeZDF5());
    zdf5Label().setBackgroundColor(model->getZDF5BackgroundColor());
    sylLabel().setText(model->getPEString());
    sjlLabel().setText(model->getPBString());
}

}  // namespace zt
