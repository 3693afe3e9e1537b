#pragma once
// Numbers as texts for the user, in a locale's conventions. `locale` is a locale id such as "zh_CN";
// empty means the process's default locale.

#include <string>
#include <string_view>

namespace zt {

// Decimal style: grouping separators, at most three fraction digits ("1,234.568").
std::string formatDecimal(double value, std::string_view locale = {});

// Percent style: the value times 100, no fraction digits, with the percent sign ("12%" for 0.12).
std::string formatPercent(double value, std::string_view locale = {});

}  // namespace zt
