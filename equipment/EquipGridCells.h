#pragma once
// The cells of the equipment grid: the game as one wide entry (title, subtitle, icon), each tool
// as a square tile (icon over its name) with a 1-point border, and the blank section header.

#include "screens/CollectionViewCell.h"
#include "services/records/EquipRecords.h"
#include "views/ImageView.h"
#include "views/Label.h"

namespace zt {

class EquipOrvantisCell : public CollectionViewCell {
public:
    EquipOrvantisCell();
    void configureForEquipBeanViewModel(const EquipBeanPtr& bean);
    Label& equipTitleLabel() { return *equipTitleLabel_; }
    Label& infoLabel() { return *infoLabel_; }
    ImageView& Icon() { return *icon_; }
    void layoutSubviews() override;
    void draw(GraphicsContext& ctx, const Rect& rect) override;

private:
    std::shared_ptr<Label> equipTitleLabel_, infoLabel_;
    std::shared_ptr<ImageView> icon_;
};

class EquipCollectionViewCell : public CollectionViewCell {
public:
    EquipCollectionViewCell();
    void configureForEquipBeanViewModel(const EquipBeanPtr& bean);
    Label& equipNameLabel() { return *equipNameLabel_; }
    ImageView& iconImage() { return *iconImage_; }
    bool rightBorderHidden() const { return rightBorderHidden_; }
    void setRightBorderHidden(bool hidden) { rightBorderHidden_ = hidden; }
    bool bottomBorderHidden() const { return bottomBorderHidden_; }
    void setBottomBorderHidden(bool hidden) { bottomBorderHidden_ = hidden; }
    void prepareForReuse() override;
    void layoutSubviews() override;
    void draw(GraphicsContext& ctx, const Rect& rect) override;

private:
    std::shared_ptr<Label> equipNameLabel_;
    std::shared_ptr<ImageView> iconImage_;
    bool rightBorderHidden_ = false, bottomBorderHidden_ = false;
};

class EquipCollectionHeaderView : public CollectionReusableView {
public:
    EquipCollectionHeaderView();
    Label& titleLabel() { return *titleLabel_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<Label> titleLabel_;
};

}  // namespace zt
