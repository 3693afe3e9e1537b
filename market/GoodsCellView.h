#pragma once
// One security as a row: name, code, latest price and change percent on a badge coloured by the
// direction of the change. The arrangement comes from the interface file "GoodsCellView"; two thin
// cells wrap it for tables ("GoodsTableViewCell") and collections ("GoodsCollectionViewCell").

#include "services/GoodsModel.h"
#include "ui/DashSeparatorCells.h"
#include "views/Label.h"

#include <memory>

namespace zt {

class GoodsCellView : public View {
public:
    using View::View;

    // Outlets, set by the interface file.
    std::shared_ptr<Label> goodsNameLabel, goodsIdLabel, priceLabel, rangeLabel;

    // Fonts and colours, once the file has made the labels.
    void awakeFromNib();
    // Nothing for no record.
    void configWithGoodsModel(const GoodsModelPtr& model);
    // Empties the four texts; the badge colour stays until the next record.
    void clearTexts();

    // The view of the file for the current screen class.
    static std::shared_ptr<GoodsCellView> loadFromNib();
};

class GoodsTableViewCell : public DashSeparatorTableViewCell {
public:
    explicit GoodsTableViewCell(std::string reuseIdentifier = "GoodsTableViewCell");
    const std::shared_ptr<GoodsCellView>& goodsCellView() const { return goodsCellView_; }
    void prepareForReuse() override;
    // The quote view keeps 1 point above the bottom, where the separator is drawn.
    void layoutSubviews() override;

private:
    std::shared_ptr<GoodsCellView> goodsCellView_;
};

class GoodsCollectionViewCell : public DashSeparatorCollectionViewCell {
public:
    explicit GoodsCollectionViewCell(std::string reuseIdentifier = "GoodsCollectionViewCell");
    const std::shared_ptr<GoodsCellView>& goodsCellView() const { return goodsCellView_; }
    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    std::shared_ptr<GoodsCellView> goodsCellView_;
};

}  // namespace zt
