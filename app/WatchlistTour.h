#pragma once
// The watchlist's part of the headless tour: the guest's watchlist tab, stock search on both pads
// (with results), one security added to 所有自选 and its detail pager opened.

#include <functional>
#include <string>

namespace zt {

class AppDelegate;

void tourWatchlist(AppDelegate& delegate, const std::function<bool(const std::string&)>& shoot,
                   const std::function<void()>& settle);

}  // namespace zt
