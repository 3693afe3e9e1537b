#pragma once
// A row of the edit list and of the holdings editor's tick: name, display code and a tick mark
// whose highlighted state is the row's selection. The edit list's rows also carry a move-to-top
// button.

#include "services/GoodsModel.h"
#include "ui/DashSeparatorCells.h"
#include "views/Button.h"
#include "views/ImageView.h"
#include "views/Label.h"

#include <memory>

namespace zt {

class EditOptionalStockTableViewCell : public DashSeparatorTableViewCell {
public:
    static constexpr const char* kIdentifier = "EditOptionalStockTableViewCell";
    explicit EditOptionalStockTableViewCell(std::string reuseIdentifier = kIdentifier);

    const std::shared_ptr<Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<Label>& codeLabel() const { return codeLabel_; }
    const std::shared_ptr<Button>& topBtn() const { return topBtn_; }
    const std::shared_ptr<ImageView>& checkImageView() const { return checkImageView_; }

    void configWithGoodsModel(const GoodsModelPtr& goods);
    void setSelected(bool selected, bool animated = false) override;
    void prepareForReuse() override;
    void layoutSubviews() override;

private:
    std::shared_ptr<Label> nameLabel_, codeLabel_;
    std::shared_ptr<Button> topBtn_;
    std::shared_ptr<ImageView> checkImageView_;
};

}  // namespace zt
