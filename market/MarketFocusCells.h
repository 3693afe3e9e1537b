#pragma once
// The views of the hot-spots page: a sector of the grid (name and change percent between thin
// borders) and a section header with its title and more button.

#include "services/GoodsModel.h"
#include "screens/CollectionViewCell.h"
#include "views/Button.h"
#include "views/Label.h"

namespace zt {

class FocusGroupCollectionViewCell : public CollectionViewCell {
public:
    explicit FocusGroupCollectionViewCell(std::string reuseIdentifier = "FocusGroupCollectionViewCell");

    std::shared_ptr<Label> groupNameLabel, infoLabel;

    // Nothing for no record.
    void configWithGoodsModel(const GoodsModelPtr& model);
    bool rightBorderHidden() const { return rightBorderHidden_; }
    void setRightBorderHidden(bool hidden);
    bool bottomBorderHidden() const { return bottomBorderHidden_; }
    void setBottomBorderHidden(bool hidden);

    void prepareForReuse() override;
    void layoutSubviews() override;
    // The right border from 8 points below the top to 8 above the bottom; the bottom border along
    // the whole bottom edge; B4Color, 1 point.
    void draw(GraphicsContext& ctx, const Rect& rect) override;

private:
    bool rightBorderHidden_ = false, bottomBorderHidden_ = false;
};

class FocusCollectionHeaderView : public CollectionReusableView {
public:
    explicit FocusCollectionHeaderView(std::string reuseIdentifier = "FocusCollectionHeaderView");

    std::shared_ptr<Label> titleLabel;
    std::shared_ptr<Button> moreButton;

    // The action of the more button until the header is reused.
    void setMoreAction(std::function<void()> action) { moreAction_ = std::move(action); }
    void prepareForReuse() override { moreAction_ = {}; }
    void layoutSubviews() override;

private:
    std::function<void()> moreAction_;
};

}  // namespace zt
