#pragma once
// A row of the community list: icon, name, creation day, total and day returns, and the follower
// count or, for a gold portfolio, the gold badge.

#include "community/CombineBean.h"
#include "ui/DashSeparatorCells.h"
#include "views/ImageView.h"
#include "views/Label.h"

namespace zt {

class ImageOperation;

class BuyCombineTableViewCell : public DashSeparatorTableViewCell {
public:
    static constexpr double kRowHeight = 70;  // base screen class

    explicit BuyCombineTableViewCell(std::string reuseIdentifier = "BuyCombineTableViewCell");
    void awakeFromNib();

    // The row of `bean`; `tag` is not used. Nothing for no bean.
    void configureCellForCombineModel(const CombineBeanPtr& bean, int tag);
    // "+" before a positive number; 0 and negative values unchanged.
    static std::string joinPlusSignBeforeString(const std::string& text);

    Label& combineName() { return *combineName_; }
    Label& combineFirstValue() { return *combineFirstValue_; }
    Label& combineSecondValue() { return *combineSecondValue_; }
    Label& createDate() { return *createDate_; }
    Label& focusNumber() { return *focusNumber_; }
    ImageView& imageType() { return *imageType_; }
    ImageView& subImageView() { return *subImageView_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<Label> combineName_, combineFirstValue_, combineSecondValue_, createDate_, focusNumber_;
    std::shared_ptr<ImageView> imageType_, subImageView_;
    std::shared_ptr<ImageOperation> iconLoad_;
};

}  // namespace zt
