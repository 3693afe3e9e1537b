#pragma once
// The rows of the equipment variant of the multi-column quote table: the fixed column with a check
// box before the name and code, and the quote columns of a stock-pick list. For now they show the
// name, code, price and change percent; the check box reports its security's code text.

#include "screens/TableViewCell.h"
#include "services/GoodsModel.h"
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

class ZTEquipFixedTableViewCell : public TableViewCell {
public:
    explicit ZTEquipFixedTableViewCell(std::string reuseIdentifier = {});

    // The check box's state, without telling the delegate.
    void setIsSelected(bool selected);
    bool isChecked() const { return checkButton_->isSelected(); }
    void setDelegate(std::weak_ptr<ZTEquipFixedTableViewCellDelegate> delegate) { delegate_ = std::move(delegate); }
    void configWithGoodsModel(const GoodsModelPtr& model);

    Label& nameLabel() { return *nameLabel_; }
    Label& codeLabel() { return *codeLabel_; }
    Button& checkButton() { return *checkButton_; }

    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    void toggle();
    std::shared_ptr<Button> checkButton_;
    std::shared_ptr<Label> nameLabel_, codeLabel_;
    std::weak_ptr<ZTEquipFixedTableViewCellDelegate> delegate_;
};

class ZTEquipContentTableViewCell : public TableViewCell {
public:
    explicit ZTEquipContentTableViewCell(std::string reuseIdentifier = {});
    void configWithGoodsModelForEquip(const GoodsModelPtr& model);

    Label& priceLabel() { return *priceLabel_; }
    Label& zdfLabel() { return *zdfLabel_; }

    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    std::shared_ptr<Label> priceLabel_, zdfLabel_;
};

}  // namespace zt
