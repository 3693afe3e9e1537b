#pragma once
// A row of the edit list: a ticked row with a move-to-top button.

#include "TickedGoodsTableViewCell.h"

#include "views/Button.h"

namespace zt {

class EditOptionalStockTableViewCell : public TickedGoodsTableViewCell {
public:
    static constexpr const char* kIdentifier = "EditOptionalStockTableViewCell";
    explicit EditOptionalStockTableViewCell(std::string reuseIdentifier = kIdentifier);

    const std::shared_ptr<Button>& topBtn() const { return topBtn_; }
    void layoutSubviews() override;

private:
    std::shared_ptr<Button> topBtn_;
};

}  // namespace zt
