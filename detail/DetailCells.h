#pragma once
// The rows of the detail page's lists: an assessment section (icon, title and a text of several
// lines; the row is as tall as its text needs) and a row of the index or sector list.

#include "detail/GoodsDetailDataViewModel.h"
#include "ui/DashSeparatorCells.h"
#include "views/ImageView.h"
#include "views/Label.h"

namespace zt {

class AssessStockCell : public DashSeparatorTableViewCell {
public:
    explicit AssessStockCell(std::string reuseIdentifier = "AssessStockCell");

    // Outlets, set by the interface file "AssessStockCell".
    std::shared_ptr<Label> titleLabel, infoLabel;
    std::shared_ptr<ImageView> icon;
    double bottomMargin = 10;
    // The icon last chosen ("" before any).
    const std::string& iconName() const { return iconName_; }

    // The section's image by its title ("icon_assess01" ...); "" for another title.
    static std::string iconNameForTitle(const std::string& title);

    void awakeFromNib();
    void configureForAssessBeanViewModel(const AssessBeanModel& item);
    void layoutSubviews() override;
    double fittingHeight(double width) override;

private:
    std::string iconName_;
};

class BKTableViewCell : public DashSeparatorTableViewCell {
public:
    explicit BKTableViewCell(std::string reuseIdentifier = "BKTableViewCell");

    // Outlets, set by the interface file "BKTableViewCell".
    std::shared_ptr<Label> goodsName, goodsID, goodsPrice, goodsRatio;

    void awakeFromNib();
    // Nothing for no record.
    void configWithGoodsModel(const GoodsModelPtr& goods);
};

}  // namespace zt
