#pragma once
// A commentary row: the time in a small rounded tag, the author beside it, and the text below,
// wrapping at the row's width; the row is as tall as its text needs.

#include "services/JSONParser.h"
#include "ui/DashSeparatorCells.h"
#include "views/Label.h"

namespace zt {

class ExplainTableViewCell : public DashSeparatorTableViewCell {
public:
    explicit ExplainTableViewCell(std::string reuseIdentifier = "ExplainTableViewCell");

    // Outlets, set by the interface file "ExplainTableViewCell".
    std::shared_ptr<Label> timeLabel, authorLabel, contentLabel;
    // Space below the text.
    double bottomMargin = 10;

    // Nothing happens for no item.
    void configureCellForExplainModel(const ExplainBeanPtr& item);
    void awakeFromNib();

    void layoutSubviews() override;
    double fittingHeight(double width) override;
};

}  // namespace zt
