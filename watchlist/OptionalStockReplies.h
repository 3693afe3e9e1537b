#pragma once
// Reading the watchlist services' replies: the category map of the load and the result object of
// every change.

#include "OptionalStockNames.h"

#include <optional>
#include <string>

namespace zt {

// The member's categories: an object whose keys are category names ("." for 所有自选) and whose
// values are texts of entries "id[#vol[#cost]]" separated by ";". Keeps the reply's key order.
// None when the text is empty or not a JSON object.
std::optional<OptionalStockTypeMap> readOptionalStockTypes(const std::string& text);

struct OptionalStockOperationResult {
    long long result = 0;
    std::string message;
};
// {"result", "message"}; none when the text is not a JSON object or has no integer "result".
std::optional<OptionalStockOperationResult> readOptionalStockOperationResult(const std::string& text);

}  // namespace zt
