#pragma once
// The detail screens in the headless tour: a pager over a stock, an index and a sector opened from
// the market tab.

#include <functional>
#include <string>

namespace zt {

class AppDelegate;

void runStockDetailTour(AppDelegate& delegate, const std::function<void(const std::string& name)>& shoot);

}  // namespace zt
