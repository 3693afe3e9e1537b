#include "screens/TableViewCell.h"

#include "views/DeviceProfile.h"

#include <algorithm>

namespace zt {

// A new cell is as wide as the screen (the width of the full-width tables that show it) and as
// high as a default row, and so is its content view, before anything is added: views placed
// against the table's width with a flexible margin or width then keep their place when the table
// sizes the cell, instead of moving by that width a second time from a content view 0 wide.
TableViewCell::TableViewCell(std::string reuseIdentifier)
    : View(Rect(0, 0, DeviceProfile::current().screenSize().width, 44)), reuseIdentifier_(std::move(reuseIdentifier)) {
    setBackgroundColor(Color::white());
    setClipsToBounds(true);
    content_ = makeView<View>(bounds());
    content_->setBackgroundColor(Color::white());
    addSubview(content_);
    separator_ = makeView<View>();
    separator_->setHidden(true);
    separator_->setUserInteractionEnabled(false);
    addSubview(separator_);
}

Label& TableViewCell::textLabel() {
    if (!textLabel_) {
        textLabel_ = makeView<Label>();
        content_->addSubview(textLabel_);
        setNeedsLayout();
    }
    return *textLabel_;
}

Label& TableViewCell::detailTextLabel() {
    if (!detailLabel_) {
        detailLabel_ = makeView<Label>();
        detailLabel_->setTextColor(Color::gray());
        detailLabel_->setFont(Font::system(12));
        content_->addSubview(detailLabel_);
        setNeedsLayout();
    }
    return *detailLabel_;
}

void TableViewCell::setSelected(bool selected, bool) {
    selected_ = selected;
    if (selectionStyle_ == CellSelectionStyle::None) return;
    if (!selectedBackground_) {
        selectedBackground_ = makeView<View>();
        selectedBackground_->setBackgroundColor(Color::rgb255(217, 217, 217));
    }
    if (selected) {
        content_->insertSubview(selectedBackground_, 0);
        selectedBackground_->setFrame(content_->bounds());
    } else {
        selectedBackground_->removeFromSuperview();
    }
}

void TableViewCell::setSelectedBackgroundView(std::shared_ptr<View> view) {
    if (selectedBackground_) selectedBackground_->removeFromSuperview();
    selectedBackground_ = std::move(view);
    if (selected_) setSelected(true);
}

void TableViewCell::layoutSubviews() {
    Rect b = bounds();
    content_->setFrame(b.offsetBy(-swipeOffset_, 0));
    if (selectedBackground_) selectedBackground_->setFrame(content_->bounds());
    const double pad = 15;
    if (textLabel_ && detailLabel_) {
        textLabel_->setFrame({pad, b.height() / 2 - 20, b.width() - 2 * pad, 22});
        detailLabel_->setFrame({pad, b.height() / 2 + 2, b.width() - 2 * pad, 18});
    } else if (textLabel_) {
        textLabel_->setFrame({pad, 0, b.width() - 2 * pad, b.height()});
    } else if (detailLabel_) {
        detailLabel_->setFrame({pad, 0, b.width() - 2 * pad, b.height()});
    }
    separator_->setFrame({separatorInsets_.left, b.height() - 0.5,
                          b.width() - separatorInsets_.left - separatorInsets_.right, 0.5});
    bringSubviewToFront(separator_.get());
}

double TableViewCell::fittingHeight(double width) {
    setFrame({frame().x(), frame().y(), width, frame().height()});
    setNeedsLayout();
    layoutIfNeeded();
    double bottom = 0;
    for (auto& view : content_->subviews())
        if (!view->isHidden() && view != selectedBackground_) bottom = std::max(bottom, view->frame().maxY());
    return bottom;
}

void TableViewCell::setSeparator(bool visible, const Color& color, const EdgeInsets& insets) {
    separator_->setHidden(!visible);
    separator_->setBackgroundColor(color);
    if (insets != separatorInsets_) {
        separatorInsets_ = insets;
        setNeedsLayout();
    }
}

void TableViewCell::setSwipeOffset(double offset) {
    swipeOffset_ = offset;
    content_->setFrame(bounds().offsetBy(-offset, 0));
    content_->setAllowsOverflow(offset != 0);  // slid aside for the row's buttons, clipped by the cell
}

}  // namespace zt
