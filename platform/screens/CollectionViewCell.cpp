/*
 * Item cell with a content view filling its bounds and an optional selected background behind it.
 * Selection and highlight both feed showSelectedBackground. So clearing the highlight of a
 * selected cell keeps the background.
 */
#include "screens/CollectionViewCell.h"

namespace zt {

CollectionViewCell::CollectionViewCell(std::string reuseIdentifier) : CollectionReusableView(std::move(reuseIdentifier)) {
    content_ = makeView<View>();
    addSubview(content_);
}

void CollectionViewCell::setSelected(bool selected) {
    selected_ = selected;
    showSelectedBackground(selected_ || highlighted_);
}

void CollectionViewCell::setHighlighted(bool highlighted) {
    highlighted_ = highlighted;
    showSelectedBackground(selected_ || highlighted_);
}

void CollectionViewCell::showSelectedBackground(bool show) {
    if (!selectedBackground_) return;
    if (show) {
        // The background goes in at index 0, behind the content view, and is sized to the current
        // bounds.
        insertSubview(selectedBackground_, 0);
        selectedBackground_->setFrame(bounds());
    } else {
        selectedBackground_->removeFromSuperview();
    }
}

void CollectionViewCell::setSelectedBackgroundView(std::shared_ptr<View> view) {
    if (selectedBackground_) selectedBackground_->removeFromSuperview();
    selectedBackground_ = std::move(view);
    // A new background appears at once only if the cell is selected; one that is only highlighted
    // shows it at its next state change.
    if (selected_) setSelected(true);
}

void CollectionViewCell::layoutSubviews() {
    content_->setFrame(bounds());
    if (selectedBackground_) selectedBackground_->setFrame(bounds());
}

}  // namespace zt
