#pragma once
// The rows of the major-good-news screens: the list row (a coloured block with the stock's name,
// code and change beside the item's title and summary) and the detail page's text cell.

#include "services/records/EquipRecords.h"
#include "ui/DashSeparatorCells.h"
#include "views/Label.h"

#include <memory>
#include <string>

namespace zt {

class EquipYRWNTableViewCell : public DashSeparatorTableViewCell {
public:
    explicit EquipYRWNTableViewCell(std::string reuseIdentifier = "EquipYRWNTableViewCell");
    void configureForGoodNewsViewModel(const EquipYRWNModelPtr& model);
    // "--" below 1; else "%06d" of the value, its last six characters when longer.
    static std::string getGoodsCodeString(std::int64_t value);

    View& leftView() { return *leftView_; }
    Label& titleLB() { return *titleLB_; }
    Label& summaryLB() { return *summaryLB_; }
    Label& goodsName() { return *goodsName_; }
    Label& goodsId() { return *goodsId_; }
    Label& goodsZDF() { return *goodsZDF_; }

    void layoutSubviews() override;

private:
    std::shared_ptr<View> leftView_;
    std::shared_ptr<Label> titleLB_, summaryLB_, goodsName_, goodsId_, goodsZDF_;
};

class EquipYRWNDetailCell : public TableViewCell {
public:
    explicit EquipYRWNDetailCell(std::string reuseIdentifier = "EquipYRWNDetailCell");
    // The summary with the screen class's line spacing (6 scaled).
    void configureForGoodNewsViewModel(const std::string& text);
    Label& contentLabel() { return *contentLabel_; }
    double fittingHeight(double width) override;
    void layoutSubviews() override;

private:
    std::shared_ptr<Label> contentLabel_;
};

}  // namespace zt
