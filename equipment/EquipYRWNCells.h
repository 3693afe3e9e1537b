#pragma once
// The rows of the major-good-news screens: the list row (a coloured block with the stock's name,
// code and change beside the item's title and summary) and the detail page's text cell. Their views
// and layout come from the interface file "EquipMain".

#include "services/records/EquipRecords.h"
#include "ui/DashSeparatorCells.h"
#include "views/Label.h"

#include <memory>
#include <string>

namespace zt {

class EquipYRWNTableViewCell : public DashSeparatorTableViewCell {
public:
    explicit EquipYRWNTableViewCell(std::string reuseIdentifier = "EquipYRWNTableViewCell");

    // Outlets, set by the interface file "EquipMain": the coloured block behind the security's
    // name, code and change, beside the item's title and summary.
    std::shared_ptr<View> leftView;
    std::shared_ptr<Label> titleLB, summaryLB, goodsName, goodsId, goodsZDF;

    // The fonts and colours, once the file has connected the outlets.
    void awakeFromNib();
    void configureForGoodNewsViewModel(const EquipYRWNModelPtr& model);
    // "--" below 1; else "%06d" of the value, its last six characters when longer.
    static std::string getGoodsCodeString(std::int64_t value);
};

class EquipYRWNDetailCell : public TableViewCell {
public:
    explicit EquipYRWNDetailCell(std::string reuseIdentifier = "EquipYRWNDetailCell");

    // Outlet, set by the interface file "EquipMain", and the room the file leaves below it.
    std::shared_ptr<Label> contentLabel;
    double bottomMargin = 0;

    void awakeFromNib();
    // The summary with the screen class's line spacing (6 scaled).
    void configureForGoodNewsViewModel(const std::string& text);
    // The label grows with its text at the width the file gives it.
    void layoutSubviews() override;
    double fittingHeight(double width) override;
};

}  // namespace zt
