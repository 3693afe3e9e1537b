#pragma once
// The rows of the equipment variant of the multi-column quote table: the quote table's own rows
// with a check box before the name and code, and eight quote columns of a stock-pick list (price,
// change, the day's buy/sell-point signal, main net inflow, industry, 5-day change, price/earnings
// and price/book ratios).

#include "market/ZTQuoteTableCells.h"
#include "views/Button.h"

#include <memory>
#include <string>

namespace zt {

class ZTEquipFixedTableViewCellDelegate {
public:
    virtual ~ZTEquipFixedTableViewCellDelegate() = default;
    virtual void addArray(const std::string& code) = 0;
    virtual void delArray(const std::string& code) = 0;
};

class ZTEquipFixedTableViewCell : public ZTFixedTableViewCell {
public:
    explicit ZTEquipFixedTableViewCell(std::string reuseIdentifier = {});

    // The check box's state, without telling the delegate.
    void setIsSelected(bool selected);
    bool isChecked() const { return checkButton_->isSelected(); }
    void setDelegate(std::weak_ptr<ZTEquipFixedTableViewCellDelegate> delegate) { delegate_ = std::move(delegate); }
    void configWithGoodsModel(const GoodsModelPtr& model);

    Button& checkButton() { return *checkButton_; }

    void prepareForReuse() override;
    void layoutSubviews() override;

protected:
    double labelsLeading() const override;

private:
    void toggle();
    std::shared_ptr<Button> checkButton_;
    bool isSelected_ = false;
    std::weak_ptr<ZTEquipFixedTableViewCellDelegate> delegate_;
};

class ZTEquipContentTableViewCell : public ZTContentTableViewCell {
public:
    static constexpr int kEquipColumns = 8;
    explicit ZTEquipContentTableViewCell(std::string reuseIdentifier = {});
    void configWithGoodsModelForEquip(const GoodsModelPtr& model);

    Label& plrLabel() { return label(2); }
    Label& hyLabel() { return label(4); }
    Label& sjlLabel() { return label(7); }
};

}  // namespace zt
