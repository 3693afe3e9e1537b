/*
 * Shared wiring for the ranking screens: a sort helper in fixed colours, a table styled alike, a
 * sort-title tap turned into the view model's direction and field followed by a sort, and two
 * subscriptions the caller must keep. One pushes each published item list into the data source and
 * reloads the table; the other shows sort-command errors as toasts.
 */
#include "market/RankListSupport.h"

#include "signals/PropertySignals.h"
#include "ui/ColorCustom.h"
#include "ui/ScreenClass.h"
#include "ui/ViewUtility.h"

namespace zt {

std::shared_ptr<SortHelper> makeRankSortHelper(std::weak_ptr<SortHelperDelegate> delegate) {
    auto helper = std::make_shared<SortHelper>();
    helper->setSelectedColor(C3Color());
    helper->setDefaultColor(B5Color());
    helper->setDelegate(std::move(delegate));
    return helper;
}

void styleRankTable(TableView& table) {
    table.setBackgroundColor(B2Color());
    table.setSeparatorStyle(SeparatorStyle::None);
    table.setRowHeight(scaledSize(58));
}

void sortRankBy(BaseRankViewModel& viewModel, std::int64_t tag, std::int64_t sortType) {
    // A sort type of 0, or any value other than 1 or 2, keeps the current direction, but the field
    // still changes and the sort still runs.
    if (sortType == 1) viewModel.setIsDescend(false);
    else if (sortType == 2) viewModel.setIsDescend(true);
    viewModel.setSortField(static_cast<std::int32_t>(tag));
    viewModel.executeSort();
}

DisposablePtr showRankRows(BaseRankViewModel& viewModel, std::weak_ptr<ArrayDataSource<GoodsModelPtr>> dataSource,
                           std::weak_ptr<TableView> table) {
    return observeValues(viewModel.itemsProperty())
        .deliverOnMain()
        .subscribe([dataSource = std::move(dataSource), table = std::move(table)](const std::vector<GoodsModelPtr>& items) {
            auto rows = dataSource.lock();
            auto view = table.lock();
            if (!rows || !view) return;
            rows->setItems(items);
            view->reloadData();
            // Emptied for a new order: the rows that come next start at the list's top.
            if (items.empty() && !view->isDragging()) view->setContentOffset(view->minimumContentOffset());
        });
}

DisposablePtr toastRankErrors(BaseRankViewModel& viewModel) {
    return viewModel.sortCommand().errors().subscribe([](const Error& error) { alertMessageOnWindow(error.message()); });
}

}  // namespace zt
