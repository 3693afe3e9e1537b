#pragma once
// A sector row of the sector ranking: name and change percent, the leading stock with its change
// percent (or the empty note), and the button that lays the sector's stocks over the page. The
// same cell heads the list of a sector's stocks, with the button selected to close it. Its views
// come from the interface file "GroupRankTableViewCell".

#include "services/GoodsModel.h"
#include "ui/DashSeparatorCells.h"
#include "views/Button.h"

#include <functional>

namespace zt {

class GroupRankTableViewCell : public DashSeparatorTableViewCell {
public:
    explicit GroupRankTableViewCell(std::string reuseIdentifier = "GroupRankTableViewCell");

    // Outlets, set by the interface file.
    std::shared_ptr<Label> groupNameLabel, ZDFLabel, riseGoodsNameLabel, riseGoodsZDFLabel, emptyLabel;
    std::shared_ptr<Button> explainButton;

    // Fonts and colours, once the file has made the views.
    void awakeFromNib();
    // A sector row; nothing for no record.
    void configWithGoodsModel(const GoodsModelPtr& model);
    // The header row of a sector's stocks: name, index value, and the change percent in place of
    // the leading stock.
    void configWithGoodsModel2(const GoodsModelPtr& model);
    // The action of the button until the cell is reused.
    void setExplainAction(std::function<void()> action) { explainAction_ = std::move(action); }

    void prepareForReuse() override;
    void layoutSubviews() override;

    // A new cell from the interface file of the current screen class.
    static std::shared_ptr<GroupRankTableViewCell> loadFromNib();

private:
    std::function<void()> explainAction_;
};

}  // namespace zt
