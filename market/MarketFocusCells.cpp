/*
 * Builds the two hot-spots grid views in code. The sector cell stacks a name label over a
 * change-percent label, each about half the height. Its optional right and bottom hairlines are
 * drawn in draw(). The section header has a title on the left and a square more button on the
 * right, as tall as the header. The border setters only store a flag and request a redraw, so a
 * border changes on the next draw pass. The header's button calls whatever more action was set
 * last.
 */
#include "MarketFocusCells.h"

#include "graphics/GraphicsContext.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"
#include "ui/ScreenClass.h"

namespace zt {

FocusGroupCollectionViewCell::FocusGroupCollectionViewCell(std::string reuseIdentifier)
    : CollectionViewCell(std::move(reuseIdentifier)) {
    setBackgroundColor(Color::white());
    groupNameLabel = makeView<Label>();
    groupNameLabel->setFont(S7Font());
    groupNameLabel->setTextColor(T1Color());
    groupNameLabel->setTextAlignment(TextAlignment::Center);
    infoLabel = makeView<Label>();
    infoLabel->setFont(S8BoldFont());
    infoLabel->setTextAlignment(TextAlignment::Center);
    contentView().addSubview(groupNameLabel);
    contentView().addSubview(infoLabel);
}

void FocusGroupCollectionViewCell::configWithGoodsModel(const GoodsModelPtr& model) {
    if (!model) return;
    groupNameLabel->setText(model->goodsName().value_or(""));
    infoLabel->setText(model->joinPlusSignBeforeZDF());
    infoLabel->setTextColor(model->getZDFBackgroundColor());
}

void FocusGroupCollectionViewCell::setRightBorderHidden(bool hidden) {
    rightBorderHidden_ = hidden;
    setNeedsDisplay();
}

void FocusGroupCollectionViewCell::setBottomBorderHidden(bool hidden) {
    bottomBorderHidden_ = hidden;
    setNeedsDisplay();
}

void FocusGroupCollectionViewCell::prepareForReuse() {
    groupNameLabel->setText("");
    infoLabel->setText("");
    // Both borders are shown again because the controller hides borders by grid position, and a
    // reused cell may land in another position.
    setRightBorderHidden(false);
    setBottomBorderHidden(false);
}

void FocusGroupCollectionViewCell::layoutSubviews() {
    CollectionViewCell::layoutSubviews();
    const Rect b = contentView().bounds();
    const double half = b.height() / 2;
    // The name starts 3 scaled points down and ends at the middle; the change label starts at the
    // middle and stops 3 scaled points short of the bottom.
    groupNameLabel->setFrame({{0, scaledSize(3)}, {b.width(), half - scaledSize(3)}});
    infoLabel->setFrame({{0, half}, {b.width(), half - scaledSize(3)}});
}

void FocusGroupCollectionViewCell::draw(GraphicsContext& ctx, const Rect& rect) {
    CollectionViewCell::draw(ctx, rect);
    const Rect b = bounds();
    ctx.setStrokeColor(B4Color());
    ctx.setLineWidth(1);
    if (!rightBorderHidden_) {
        // The half-point offset centres the 1-point line inside the cell's last column of points,
        // so the neighbouring cell does not cover it.
        ctx.moveTo({b.maxX() - 0.5, b.y() + 8});
        ctx.lineTo({b.maxX() - 0.5, b.maxY() - 8});
        ctx.strokePath();
    }
    if (!bottomBorderHidden_) {
        ctx.moveTo({b.x(), b.maxY() - 0.5});
        ctx.lineTo({b.maxX(), b.maxY() - 0.5});
        ctx.strokePath();
    }
}

FocusCollectionHeaderView::FocusCollectionHeaderView(std::string reuseIdentifier)
    : CollectionReusableView(std::move(reuseIdentifier)) {
    setBackgroundColor(Color::white());
    titleLabel = makeView<Label>();
    titleLabel->setFont(S7Font());
    titleLabel->setTextColor(C3Color());
    moreButton = makeView<Button>();
    moreButton->setImage(imageNamed("icon_more_dots"));
    moreButton->onTap([this] {
        if (moreAction_) moreAction_();
    });
    addSubview(titleLabel);
    addSubview(moreButton);
}

void FocusCollectionHeaderView::layoutSubviews() {
    const Rect b = bounds();
    const double side = scaledSize(12), button = b.height();
    // The title gets the width left after both side margins and the button, clamped at zero. For
    // example, a header 375 wide and 38 high, with side 12, gives 375 - 24 - 38 = 313.
    titleLabel->setFrame({{side, 0}, {std::max(0.0, b.width() - 2 * side - button), b.height()}});
    // The button sits half a margin in from the right edge.
    moreButton->setFrame({{b.width() - button - side / 2, 0}, {button, button}});
}

}  // namespace zt
