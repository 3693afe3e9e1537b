#pragma once
// The rows of the standard multi-column quote table: the fixed column with a security's name and
// code, and seven value columns, either its quote or (holdings) its position.

#include "screens/TableViewCell.h"
#include "services/GoodsModel.h"

#include <vector>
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

protected:
    // Where the name and code start (a row with a check box starts them after it).
    virtual double labelsLeading() const;

private:
    std::shared_ptr<Label> nameLabel_, codeLabel_;
};

class ZTContentTableViewCell : public TableViewCell {
public:
    static constexpr int kColumns = 7;

    // Columns 1 and 5 are change badges; a list with more columns adds them at the end.
    explicit ZTContentTableViewCell(std::string reuseIdentifier = {}, int columns = kColumns);
    // The quote: price, change percent (badge), change, main net inflow, turnover rate, 5-day
    // change (badge), price/earnings ratio.
    void configWithGoodsModel(const GoodsModelPtr& model);
    // The holding: price, change percent (badge), cost, floating profit, profit ratio, volume,
    // market value.
    void configWithGoodsModelForChiCang(const GoodsModelPtr& model);

    int columns() const { return static_cast<int>(labels_.size()); }
    Label& label(int column) { return *labels_.at(static_cast<std::size_t>(column)); }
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
    std::vector<std::shared_ptr<Label>> labels_;
};

}  // namespace zt
