#pragma once
// The texts of a security's quote headers, the detail page's and the landscape chart's, one per
// value: each reads "--" until a reply (a list's row or a quote) has given the value, and in its
// header's format from then on. An index and a sector show other values in some places.

#include "graphics/Color.h"
#include "services/GoodsModel.h"

#include <string>

namespace zt::QuoteHeaderText {

inline constexpr const char* kNoValue = "--";

enum class Kind { Stock, Index, Sector };
Kind kindOf(const GoodsModel& goods);

// ---- the detail page's header
std::string price(const GoodsModel& goods);
// "↑1.23%  0.45": the change percent with its arrow, two blanks, the change.
std::string changeLine(const GoodsModel& goods);
std::string open(const GoodsModel& goods);
std::string high(const GoodsModel& goods);
std::string low(const GoodsModel& goods);
std::string turnOver(const GoodsModel& goods);
// 净流 of a stock, 金额 of an index or sector.
std::string volume(const GoodsModel& goods, Kind kind);
// 市盈 and 市净 of a stock; the rising and falling constituents of an index or sector.
std::string PE(const GoodsModel& goods, Kind kind);
std::string PB(const GoodsModel& goods, Kind kind);
// 总值 of a stock, 总手 of an index or sector.
std::string totalValue(const GoodsModel& goods, Kind kind);

// ---- the landscape chart's header
// The price with two decimals.
std::string landscapePrice(const GoodsModel& goods);
// "+1.23%": the change percent with a plus sign before a rise.
std::string signedChangePercent(const GoodsModel& goods);
// Above the previous close, below it, or level (or either not given yet).
Color landscapeColor(const GoodsModel& goods);

}  // namespace zt::QuoteHeaderText
