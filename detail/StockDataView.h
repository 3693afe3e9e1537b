#pragma once
// The quote header of the detail page: the latest price in large type with the change below it on
// the left, and two columns of four labelled values on the right. An index or a sector shows its
// turnover amount, rising and falling constituents and total volume in three of the places.

#include "services/GoodsModel.h"
#include "views/Label.h"
#include "views/View.h"

#include <memory>

namespace zt {

class StockDataView : public View {
public:
    explicit StockDataView(const Rect& frame = {});

    // Sets the kind from the record's id, then (for a record) every text and the two colours.
    // A null record only clears the kind.
    void configWithGoodsBean(const GoodsModelPtr& goods);

    bool isBK() const { return isBK_; }
    bool isZS() const { return isZS_; }

    const std::shared_ptr<Label>& priceLabel() const { return priceLabel_; }
    const std::shared_ptr<Label>& infoLabel() const { return infoLabel_; }
    const std::shared_ptr<Label>& openLabel() const { return openLabel_; }
    const std::shared_ptr<Label>& highLabel() const { return highLabel_; }
    const std::shared_ptr<Label>& lowLabel() const { return lowLabel_; }
    const std::shared_ptr<Label>& volumeLabel() const { return volumeLabel_; }
    const std::shared_ptr<Label>& turnOverLabel() const { return turnOverLabel_; }
    const std::shared_ptr<Label>& PELabel() const { return PELabel_; }
    const std::shared_ptr<Label>& PBLabel() const { return PBLabel_; }
    const std::shared_ptr<Label>& totalValue() const { return totalValue_; }

    void layoutSubviews() override;

private:
    void buildLabels();

    std::shared_ptr<Label> priceLabel_, infoLabel_, openLabel_, highLabel_, lowLabel_, volumeLabel_, turnOverLabel_,
        PELabel_, PBLabel_, totalValue_;
    bool isBK_ = false, isZS_ = false;
};

}  // namespace zt
