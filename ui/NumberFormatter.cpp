/*
 * Thin forwards to the foundation formatters, where the locale and style rules live.
 */
#include "NumberFormatter.h"

#include "foundation/NumberFormat.h"

namespace zt {

std::string decimalStyleNumberString(double number) { return formatDecimal(number); }
std::string percentStyleNumberString(double number) { return formatPercent(number); }

}  // namespace zt
