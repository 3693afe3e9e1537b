/*
 * Adds a move-to-top button to the ticked row and places it at the row's right edge.
 */
#include "EditOptionalStockTableViewCell.h"

#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ScreenClass.h"

namespace zt {

EditOptionalStockTableViewCell::EditOptionalStockTableViewCell(std::string reuseIdentifier)
    : TickedGoodsTableViewCell(std::move(reuseIdentifier)) {
    topBtn_ = std::make_shared<Button>();
    topBtn_->setTitle("置顶");
    topBtn_->setTitleFont(S7Font());
    topBtn_->setTitleColor(C3Color());
    contentView().addSubview(topBtn_);
}

void EditOptionalStockTableViewCell::layoutSubviews() {
    TickedGoodsTableViewCell::layoutSubviews();
    const Rect bounds = contentView().bounds();
    const double tick = scaledSize(52), button = scaledSize(60);
    // The labels get the width that is left after the tick (52 scaled) and the button (60 scaled),
    // clamped at zero; e.g. a width of 320 leaves 208.
    layoutTickAndLabels(tick, std::max(0.0, bounds.width() - tick - button));
    topBtn_->setFrame({bounds.width() - button, 0, button, bounds.height()});
}

}  // namespace zt
