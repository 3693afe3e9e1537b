#pragma once
// A row that can be ticked: name, display code and a tick mark whose highlighted state is the
// row's selection (a ticked row is not tinted). The edit list's and the holdings editor's rows.

#include "services/GoodsModel.h"
#include "ui/DashSeparatorCells.h"
#include "views/ImageView.h"
#include "views/Label.h"

#include <memory>

namespace zt {

class TickedGoodsTableViewCell : public DashSeparatorTableViewCell {
public:
    explicit TickedGoodsTableViewCell(std::string reuseIdentifier);

    const std::shared_ptr<Label>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<Label>& codeLabel() const { return codeLabel_; }
    const std::shared_ptr<ImageView>& checkImageView() const { return checkImageView_; }

    // Name and display code; none does nothing.
    virtual void configWithGoodsModel(const GoodsModelPtr& goods);
    void setSelected(bool selected, bool animated = false) override;
    void prepareForReuse() override;

protected:
    // Places the tick at the left and the two labels beside it, `textWidth` wide.
    void layoutTickAndLabels(double tickWidth, double textWidth);

private:
    std::shared_ptr<Label> nameLabel_, codeLabel_;
    std::shared_ptr<ImageView> checkImageView_;
};

}  // namespace zt
