/*
 * Draws a dashed line along the bottom of the content view's frame in list cells. The table cell
 * strokes it in its own draw when isHighIOS8SystemVersion holds, and it adds a mask view that
 * strokes it when isLowIOS8SystemVersion holds. The collection cell always strokes it.
 */
#include "DashSeparatorCells.h"

#include "ColorCustom.h"
#include "DeviceUtility.h"
#include "LineViews.h"

namespace zt {

DashSeparatorTableViewCell::DashSeparatorTableViewCell(std::string reuseIdentifier)
    : TableViewCell(std::move(reuseIdentifier)) {
    // The cell's own white shows through, and so does the separator it draws under the content.
    contentView().setBackgroundColor(Color::clear());
    auto selected = std::make_shared<View>();
    selected->setBackgroundColor(B3Color());
    setSelectedBackgroundView(selected);
    if (isLowIOS8SystemVersion()) addMaskView();
}

// The mask covers the content view and resizes with it. It ignores touches so taps reach the cell,
// and on its clear background it draws only the separator.
void DashSeparatorTableViewCell::addMaskView() {
    auto mask = std::make_shared<DashSeparatorTableViewCellMaskView>(contentView().bounds());
    mask->setBackgroundColor(Color::clear());
    mask->setUserInteractionEnabled(false);
    mask->setAutoresizingMask(Autoresizing::FlexibleSize);
    contentView().addSubview(mask);
    layoutIfNeeded();
}

void DashSeparatorTableViewCell::draw(GraphicsContext& ctx, const Rect& rect) {
    TableViewCell::draw(ctx, rect);
    if (!isHighIOS8SystemVersion()) return;
    auto content = contentView().frame();
    strokeDashSeparator(ctx, content.minX(), content.maxX(), content.maxY());
}

// Uses its own bounds, which follow the content view through its autoresizing mask.
void DashSeparatorTableViewCellMaskView::draw(GraphicsContext& ctx, const Rect& rect) {
    View::draw(ctx, rect);
    const auto& b = bounds();
    strokeDashSeparator(ctx, b.minX(), b.maxX(), b.maxY());
}

DashSeparatorCollectionViewCell::DashSeparatorCollectionViewCell(std::string reuseIdentifier)
    : CollectionViewCell(std::move(reuseIdentifier)) {
    // The separator is drawn by the cell, under the content view.
    contentView().setBackgroundColor(Color::clear());
}

void DashSeparatorCollectionViewCell::draw(GraphicsContext& ctx, const Rect& rect) {
    CollectionViewCell::draw(ctx, rect);
    auto content = contentView().frame();
    strokeDashSeparator(ctx, content.minX(), content.maxX(), content.maxY());
}

}  // namespace zt
