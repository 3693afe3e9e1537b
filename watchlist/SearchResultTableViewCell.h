#pragma once
// A row of stock search: the display code, the name and a button whose selected state says that
// the security is in the category the search acts on.

#include "services/GoodsModel.h"
#include "screens/TableViewCell.h"
#include "views/Button.h"

#include <memory>
#include <string>

namespace zt {

class SearchResultTableViewCell : public TableViewCell {
public:
    static constexpr const char* kIdentifier = "SearchResultTableViewCell";
    explicit SearchResultTableViewCell(std::string reuseIdentifier = kIdentifier);

    const std::shared_ptr<Label>& stockCodeLabel() const { return stockCodeLabel_; }
    const std::shared_ptr<Label>& stockNameLabel() const { return stockNameLabel_; }
    const std::shared_ptr<Button>& button() const { return button_; }

    void configWithGoodsModel(const GoodsModelPtr& goods, const std::string& type);
    // The focus row (the first result) shows its code and name in C3Color.
    void configWithGoodsModel(const GoodsModelPtr& goods, bool isFocus, const std::string& type);

    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    std::shared_ptr<Label> stockCodeLabel_, stockNameLabel_;
    std::shared_ptr<Button> button_;
};

}  // namespace zt
