#pragma once
// Numbers as texts in the device's locale.

#include <string>

namespace zt {

// Decimal style: grouping separators, at most three fraction digits.
std::string decimalStyleNumberString(double number);
// Percent style: the number times 100 with the percent sign.
std::string percentStyleNumberString(double number);

}  // namespace zt
