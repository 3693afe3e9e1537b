#pragma once
// A row of today's alerts or today's hints: the time and what it is about on the first line, the
// condition or the position change on the second.

#include "screens/TableViewCell.h"
#include "foundation/Value.h"
#include "views/Label.h"

namespace zt {

class MsgWarnCell : public TableViewCell {
public:
    explicit MsgWarnCell(std::string reuseIdentifier);
    void layoutSubviews() override;

    // "HH:mm:ss  name code" / the condition (32: its parameter as sent; below 32: as a percentage;
    // above: its name alone).
    void configGoodsWarnCell(const Value& item);
    // "HH:mm:ss  portfolio 组合" / "trade code name，仓位：a%->b%".
    void configCorvessaCell(const Value& item);

    // "%06d" of the time cut into "HH:mm:ss" (93005 gives 09:30:05).
    static std::string timeStringForGoodsWarn(long long time);
    // Seconds since 1970 as the local time of day.
    static std::string timeStringForCorvessa(long long seconds);

    std::shared_ptr<Label> label0, label1;
};

}  // namespace zt
