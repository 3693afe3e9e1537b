#pragma once
// A row of a portfolio's detail table: a position (share, name over code, price and one chosen
// column) or a position change (date, name over code, kind of change and one chosen column). The
// four columns are a quarter of the row each, under the title row of the detail page.

#include "services/GoodsModel.h"
#include "services/records/CombineRecords.h"
#include "ui/DashSeparatorCells.h"
#include "views/Label.h"

#include <variant>

namespace zt {

class BuyCombineDetailTableViewCell : public DashSeparatorTableViewCell {
public:
    static constexpr const char* kIdentifier = "BuyCombineDetailTableViewCell";

    explicit BuyCombineDetailTableViewCell(std::string reuseIdentifier = kIdentifier);
    void awakeFromNib();

    using Item = std::variant<GoodsModelPtr, CombineRecordModelPtr>;
    // Type 0 shows a position, any other type a record; `lastText` is the title of the chosen
    // fourth column. A missing model (or one of the other kind) leaves the cell unchanged.
    void configureCellForGoodsModel(const Item& model, std::int64_t type, const std::string& lastText);

    Label& locationRatio() { return *locationRatio_; }
    Label& goodsName() { return *goodsName_; }
    Label& goodsID() { return *goodsID_; }
    Label& goodsPrice() { return *goodsPrice_; }
    Label& customLabel() { return *customLabel_; }
    Label& zdfLabel() { return *zdfLabel_; }
    Label& date() { return *date_; }
    Label& createTime() { return *createTime_; }

    void layoutSubviews() override;

private:
    void configurePosition(GoodsModel& model, const std::string& lastText);
    void configureRecord(CombineRecordModel& record, const std::string& lastText);

    std::shared_ptr<Label> locationRatio_, goodsName_, goodsID_, goodsPrice_, customLabel_, zdfLabel_, date_, createTime_;
};

}  // namespace zt
