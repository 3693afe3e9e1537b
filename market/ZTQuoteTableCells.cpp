/*
 * Builds the two cell types of the quote table: a fixed-column cell with a name above a code, and
 * a value cell whose labels are laid out as equal-width columns. Each cell creates its labels once
 * in the constructor, fills them from a goods model in a config method, clears them in
 * prepareForReuse and places them in layoutSubviews. A null model makes config return early, so a
 * reused cell keeps the text that prepareForReuse cleared. Columns 1 and 5 are drawn as fixed-size
 * badges with their own background colour.
 */
#include "ZTQuoteTableCells.h"

#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ScreenClass.h"

#include <cstdlib>

namespace zt {

namespace {

// Creates a label without a frame; layoutSubviews supplies the frames later.
std::shared_ptr<Label> cellLabel(const Font& font, const Color& color, TextAlignment alignment) {
    auto label = makeView<Label>();
    label->setFont(font);
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    return label;
}

// Badge columns get a fixed-size, centred frame and a coloured background instead of filling the
// whole column.
bool isBadgeColumn(int column) { return column == 1 || column == 5; }

// Base sizes that grow by screen class: 21/27/24 and 3/4/3 are the class's own values.
double nameLeading() {
    switch (currentScreenClass()) {
    case ScreenClass::Large: return 27;
    case ScreenClass::Medium: return 24;
    default: return 21;
    }
}
double codeGap() { return currentScreenClass() == ScreenClass::Large ? 4 : 3; }

}  // namespace

ZTFixedTableViewCell::ZTFixedTableViewCell(std::string reuseIdentifier) : TableViewCell(std::move(reuseIdentifier)) {
    setSelectionStyle(CellSelectionStyle::None);
    nameLabel_ = cellLabel(S6Font(), T1Color(), TextAlignment::Left);
    codeLabel_ = cellLabel(S8Font(), T3Color(), TextAlignment::Left);
    contentView().addSubview(nameLabel_);
    contentView().addSubview(codeLabel_);
}

void ZTFixedTableViewCell::configWithGoodsModel(const GoodsModelPtr& model) {
    if (!model) return;
    nameLabel_->setText(model->goodsName().value_or(""));
    codeLabel_->setText(model->getGoodsCodeString());
}

void ZTFixedTableViewCell::prepareForReuse() {
    nameLabel_->setText("");
    codeLabel_->setText("");
}

void ZTFixedTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const Rect b = contentView().bounds();
    const double centre = b.height() / 2;
    const double leading = labelsLeading();
    // The labels run from the leading inset to the right edge, with the width clamped at zero on a
    // narrow cell.
    const double width = std::max(0.0, b.width() - leading);
    // A one-line label draws its line from the top when it is exactly one line tall, so its
    // baseline is its top plus the font's ascent.
    const FontMetrics name = nameLabel_->font().metrics();
    nameLabel_->setFrame({{leading, centre - name.ascent}, {width, name.lineHeight()}});
    const double codeHeight = codeLabel_->font().metrics().lineHeight();
    // The code label's top sits codeGap below the centre line, under the name's baseline.
    codeLabel_->setFrame({{leading, centre + codeGap()}, {width, codeHeight}});
}

double ZTFixedTableViewCell::labelsLeading() const { return nameLeading(); }

ZTContentTableViewCell::ZTContentTableViewCell(std::string reuseIdentifier, int columns)
    : TableViewCell(std::move(reuseIdentifier)), labels_(static_cast<std::size_t>(std::max(columns, 7))) {
    setSelectionStyle(CellSelectionStyle::None);
    for (int i = 0; i < this->columns(); ++i) {
        const bool badge = isBadgeColumn(i);
        labels_[static_cast<std::size_t>(i)] =
            cellLabel(i == 0 ? S6BoldFont() : S6Font(), badge ? T6Color() : T1Color(), TextAlignment::Center);
        contentView().addSubview(labels_[static_cast<std::size_t>(i)]);
    }
}

void ZTContentTableViewCell::configWithGoodsModel(const GoodsModelPtr& model) {
    if (!model) return;
    priceLabel().setText(model->getPriceString());
    zdfLabel().setText(model->joinPlusSignBeforeZDF());
    zdfLabel().setBackgroundColor(model->getZDFBackgroundColor());
    const std::string zhangDie = model->getZhangDieString();
    zdLabel().setText(zhangDie);
    // Coloured by the number the shown text reads as.
    zdLabel().setTextColor(model->getTextColor(std::strtod(zhangDie.c_str(), nullptr)));
    zljlLabel().setText(model->getBigamtString());
    hslLabel().setText(model->getHSLString());
    zdf5Label().setText(model->joinPlusSignBeforeZDF5());
    zdf5Label().setBackgroundColor(model->getZDF5BackgroundColor());
    sylLabel().setText(model->getPEString());
}

void ZTContentTableViewCell::configWithGoodsModelForChiCang(const GoodsModelPtr& model) {
    if (!model) return;
    priceLabel().setText(model->getPriceString());
    zdfLabel().setText(model->joinPlusSignBeforeZDF());
    zdfLabel().setBackgroundColor(model->getZDFBackgroundColor());
    zdLabel().setText(model->getChiCangCostPriceString());
    zdLabel().setTextColor(T1Color());
    zljlLabel().setText(model->getFloatProfitString());
    hslLabel().setText(model->getProfitRatioString());
    zdf5Label().setText(model->getVolString());
    // Only this method sets the text colour of column 5, which is why prepareForReuse resets it to
    // T6 before a later quote row.
    zdf5Label().setTextColor(T1Color());
    sylLabel().setText(model->getMarketValueString());
}

void ZTContentTableViewCell::prepareForReuse() {
    for (auto& label : labels_) label->setText("");
    // The badges lose the background and text colour that a previous model gave them.
    for (int column : {1, 5}) {
        labels_[static_cast<std::size_t>(column)]->setBackgroundColor(Color::clear());
        labels_[static_cast<std::size_t>(column)]->setTextColor(T6Color());
    }
}

void ZTContentTableViewCell::layoutSubviews() {
    TableViewCell::layoutSubviews();
    const Rect b = contentView().bounds();
    // Example: a cell 700 wide with 7 columns gives 100 per column, and a badge 62 wide then
    // starts 19 into its column, centred vertically as well.
    const double column = b.width() / columns();
    const Size badge{scaledSize(62), scaledSize(26)};
    for (int i = 0; i < columns(); ++i) {
        const double x = column * i;
        if (isBadgeColumn(i))
            labels_[static_cast<std::size_t>(i)]->setFrame(
                {{x + (column - badge.width) / 2, (b.height() - badge.height) / 2}, badge});
        else labels_[static_cast<std::size_t>(i)]->setFrame({{x, 0}, {column, b.height()}});
    }
}

}  // namespace zt
