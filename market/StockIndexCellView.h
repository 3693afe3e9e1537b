#pragma once
// One index tile of the market tab: name, latest value, change percent and change, an up or down
// arrow, on a background coloured by the sign of the change.

#include "services/GoodsModel.h"
#include "views/ImageView.h"
#include "views/Label.h"

namespace zt {

class StockIndexCellView : public View {
public:
    explicit StockIndexCellView(const Rect& frame = {});

    Label& stockNameLabel() { return *stockNameLabel_; }
    Label& priceLabel() { return *priceLabel_; }
    Label& infoLabel() { return *infoLabel_; }
    ImageView& iconImageView() { return *iconImageView_; }

    // Nothing for no record; a record with id 0 shows the placeholder "主要指数".
    void configWithGoodsModel(const GoodsModelPtr& model);
    void layoutSubviews() override;

private:
    std::shared_ptr<Label> stockNameLabel_, priceLabel_, infoLabel_;
    std::shared_ptr<ImageView> iconImageView_;
};

}  // namespace zt
