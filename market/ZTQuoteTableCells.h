#pragma once
// The rows of the standard multi-column quote table: the fixed column with a security's name and
// code, and seven value columns, either its quote or (holdings) its position.

#include "screens/TableViewCell.h"
#include "services/GoodsModel.h"

#include <array>
#include <memory>

namespace zt {

class ZTFixedTableViewCell : public TableViewCell {
public:
    explicit ZTFixedTableViewCell(std::string reuseIdentifier = {});
    void configWithGoodsModel(const GoodsModelPtr& model);

    Label& nameLabel() { return *nameLabel_; }
    Label& codeLabel() { return *codeLabel_; }

    void prepareForReuse() override;
    // The name's baseline sits on the row's vertical centre; the code starts a little below it.
    void layoutSubviews() override;

private:
    std::shared_ptr<Label> nameLabel_, codeLabel_;
};

class ZTContentTableViewCell : public TableViewCell {
public:
    static constexpr int kColumns = 7;

    explicit ZTContentTableViewCell(std::string reuseIdentifier = {});
    // The quote: price, change percent (badge), change, main net inflow, turnover rate, 5-day
    // change (badge), price/earnings ratio.
    void configWithGoodsModel(const GoodsModelPtr& model);
    // The holding: price, change percent (badge), cost, floating profit, profit ratio, volume,
    // market value.
    void configWithGoodsModelForChiCang(const GoodsModelPtr& model);

    Label& priceLabel() { return *labels_[0]; }
    Label& zdfLabel() { return *labels_[1]; }
    Label& zdLabel() { return *labels_[2]; }
    Label& zljlLabel() { return *labels_[3]; }
    Label& hslLabel() { return *labels_[4]; }
    Label& zdf5Label() { return *labels_[5]; }
    Label& sylLabel() { return *labels_[6]; }

    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    std::array<std::shared_ptr<Label>, kColumns> labels_;
};

}  // namespace zt
