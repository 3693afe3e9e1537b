// "OptionalStockMain": the watchlist's screens under the tab's interface file, and stock search as
// what every search button opens.

#include "AppInterfaceFiles.h"
#include "InterfaceFileSupport.h"
#include "watchlist/SearchViewController.h"

namespace zt {

void registerWatchlistFiles() { SearchViewController::installFactory(); }

}  // namespace zt
