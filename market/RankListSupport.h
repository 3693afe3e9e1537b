#pragma once
// What the ranking lists (stocks, sectors, a sector's stocks) set up alike: the sort header's
// colours, the table's look, a sort title tapped, the rows shown, and a failed sort shown as a toast.

#include "market/BaseRankViewModel.h"
#include "market/SortHelper.h"
#include "screens/TableView.h"
#include "ui/ArrayDataSource.h"

#include <cstdint>
#include <memory>

namespace zt {

// A sort helper in the rankings' colours, telling `delegate`.
std::shared_ptr<SortHelper> makeRankSortHelper(std::weak_ptr<SortHelperDelegate> delegate);

// No separators, the rankings' background, rows of 58 points (scaled).
void styleRankTable(TableView& table);

// A title tapped: sort type 1 ascending, 2 descending (anything else keeps the order), by `tag`;
// tapped while a load runs, the sort follows that load.
void sortRankBy(BaseRankViewModel& viewModel, std::int64_t tag, std::int64_t sortType);

// Each list of items the view model publishes shown in `table` (on the main thread); an empty one
// puts the table back at its top.
DisposablePtr showRankRows(BaseRankViewModel& viewModel, std::weak_ptr<ArrayDataSource<GoodsModelPtr>> dataSource,
                           std::weak_ptr<TableView> table);

// Every error of the view model's sort command as a window toast.
DisposablePtr toastRankErrors(BaseRankViewModel& viewModel);

}  // namespace zt
