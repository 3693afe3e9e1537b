/*
 * The equipment tab's collection pieces. EquipOrvantisCell is the wide game cell, with its icon on
 * the left and the title above the subtitle. EquipCollectionViewCell is the tool cell, with a
 * centred icon above its name. EquipCollectionHeaderView is the section title. Both cells draw
 * one-point lines in B4Color along their edges. The tool cell's right and bottom lines are
 * controlled by two flags that are reset on reuse.
 */
#include "equipment/EquipGridCells.h"

#include "graphics/GraphicsContext.h"
#include "equipment/EquipLabel.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"
#include "ui/ScreenClass.h"

namespace zt {

namespace {

void strokeEdge(GraphicsContext& ctx, Point from, Point to) {
    // Saving and restoring keeps the stroke colour and width from leaking into the cell's other
    // drawing.
    ctx.save();
    ctx.setStrokeColor(B4Color());
    ctx.setLineWidth(1);
    ctx.strokeLine(from, to);
    ctx.restore();
}

// For example, id 1201002 gives "icon_equip_1201002_01".
std::shared_ptr<Image> equipIcon(const std::string& id) { return imageNamed("icon_equip_" + id + "_01"); }

}  // namespace

EquipOrvantisCell::EquipOrvantisCell() : CollectionViewCell("EquipOrvantisCell") {
    setBackgroundColor(B2Color());
    equipTitleLabel_ = equipLabel(S6Font(), T1Color(), TextAlignment::Left);
    infoLabel_ = equipLabel(S8Font(), T2Color(), TextAlignment::Left);
    icon_ = makeView<ImageView>();
    icon_->setContentMode(ContentMode::ScaleAspectFit);
    for (const std::shared_ptr<View>& view : {std::static_pointer_cast<View>(equipTitleLabel_),
                                              std::static_pointer_cast<View>(infoLabel_), std::static_pointer_cast<View>(icon_)})
        contentView().addSubview(view);
}

void EquipOrvantisCell::configureForEquipBeanViewModel(const EquipBeanPtr& bean) {
    // A null bean leaves the cell showing its previous content.
    if (!bean) return;
    equipTitleLabel_->setText(bean->equipTitle());
    infoLabel_->setText(bean->equipSubTitle());
    icon_->setImage(equipIcon(bean->equipImgId()));
}

void EquipOrvantisCell::layoutSubviews() {
    CollectionViewCell::layoutSubviews();
    const Rect b = contentView().bounds();
    // The icon side is 55% of the height, capped at 56 scaled points. A height of 80 gives 44.
    const double side = std::min(b.height() * 0.55, scaledSize(56));
    const double margin = scaledSize(20);
    icon_->setFrame({{margin, (b.height() - side) / 2}, {side, side}});
    const double x = icon_->frame().maxX() + scaledSize(15);
    // Clamped at zero, so a very narrow cell gives its labels no width instead of a negative one.
    const double width = std::max(0.0, b.width() - x - margin);
    const double titleHeight = equipTitleLabel_->font().metrics().lineHeight();
    const double infoHeight = infoLabel_->font().metrics().lineHeight();
    // The title and the subtitle are centred vertically as one block with a 6-point gap between
    // them.
    const double top = (b.height() - titleHeight - infoHeight - scaledSize(6)) / 2;
    equipTitleLabel_->setFrame({{x, top}, {width, titleHeight}});
    infoLabel_->setFrame({{x, top + titleHeight + scaledSize(6)}, {width, infoHeight}});
}

void EquipOrvantisCell::draw(GraphicsContext& ctx, const Rect& rect) {
    CollectionViewCell::draw(ctx, rect);
    const Rect b = bounds();
    // The half-point offset puts the one-point line just inside the bounds, so it is not clipped
    // at the top or bottom edge.
    strokeEdge(ctx, {b.minX(), b.minY() + 0.5}, {b.maxX(), b.minY() + 0.5});
    strokeEdge(ctx, {b.minX(), b.maxY() - 0.5}, {b.maxX(), b.maxY() - 0.5});
}

EquipCollectionViewCell::EquipCollectionViewCell() : CollectionViewCell("EquipCollectionViewCell") {
    setBackgroundColor(B2Color());
    equipNameLabel_ = equipLabel(S7Font(), T1Color(), TextAlignment::Center);
    iconImage_ = makeView<ImageView>();
    iconImage_->setContentMode(ContentMode::ScaleAspectFit);
    contentView().addSubview(iconImage_);
    contentView().addSubview(equipNameLabel_);
}

void EquipCollectionViewCell::configureForEquipBeanViewModel(const EquipBeanPtr& bean) {
    if (!bean) return;
    equipNameLabel_->setText(bean->equipTitle());
    iconImage_->setImage(equipIcon(bean->equipId()));
    // Redrawn because the border flags may have changed since the last draw.
    setNeedsDisplay();
}

void EquipCollectionViewCell::prepareForReuse() {
    equipNameLabel_->setText("");
    // A recycled cell starts with both optional borders shown again.
    rightBorderHidden_ = bottomBorderHidden_ = false;
}

void EquipCollectionViewCell::layoutSubviews() {
    CollectionViewCell::layoutSubviews();
    const Rect b = contentView().bounds();
    // The icon side is 40% of the width, capped at 44 scaled points. A width of 100 gives 40.
    const double side = std::min(b.width() * 0.4, scaledSize(44));
    const double nameHeight = equipNameLabel_->font().metrics().lineHeight();
    // The icon, an 8-point gap and the name are centred vertically as one block.
    const double top = (b.height() - side - scaledSize(8) - nameHeight) / 2;
    iconImage_->setFrame({{(b.width() - side) / 2, top}, {side, side}});
    equipNameLabel_->setFrame({{0, top + side + scaledSize(8)}, {b.width(), nameHeight}});
}

void EquipCollectionViewCell::draw(GraphicsContext& ctx, const Rect& rect) {
    CollectionViewCell::draw(ctx, rect);
    const Rect b = bounds();
    strokeEdge(ctx, {b.minX(), b.minY() + 0.5}, {b.maxX(), b.minY() + 0.5});
    // The top line is always drawn. The right and bottom lines are drawn unless their flags are
    // set.
    if (!rightBorderHidden_) strokeEdge(ctx, {b.maxX() - 0.5, b.minY()}, {b.maxX() - 0.5, b.maxY()});
    if (!bottomBorderHidden_) strokeEdge(ctx, {b.minX(), b.maxY() - 0.5}, {b.maxX(), b.maxY() - 0.5});
}

EquipCollectionHeaderView::EquipCollectionHeaderView() : CollectionReusableView("EquipCollectionHeaderView") {
    titleLabel_ = equipLabel(S8Font(), T2Color(), TextAlignment::Left);
    addSubview(titleLabel_);
}

void EquipCollectionHeaderView::layoutSubviews() {
    View::layoutSubviews();
    // The title is inset 10 scaled points on each side and fills the header's height.
    titleLabel_->setFrame({{scaledSize(10), 0}, {std::max(0.0, bounds().width() - scaledSize(20)), bounds().height()}});
}

}  // namespace zt
