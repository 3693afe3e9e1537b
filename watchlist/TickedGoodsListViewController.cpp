/*
 * Drives a table of one category's securities whose rows are ticked for deletion. setupTableView
 * must be called by a subclass once tableView and deleteBtn exist; it registers the cells,
 * installs the data source and delegate, hooks the delete button and observes the view model's
 * items. Each items change clears the ticks, reloads the table, hides it when empty and pops the
 * screen if it is on top. Ticks are mirrored in selectedGoodsArray_, and the base setSelectedNum
 * enables the delete button only for a nonzero count.
 */
#include "TickedGoodsListViewController.h"

#include "screens/NavigationController.h"
#include "signals/PropertySignals.h"
#include "ui/ScreenClass.h"
#include "ui/ViewUtility.h"

#include <algorithm>

namespace zt {

TickedGoodsListViewController::TickedGoodsListViewController() : viewModel_(EditOptionalStockViewModel::make()) {}

void TickedGoodsListViewController::setupTableView(const std::string& identifier, TableView::CellFactory factory,
                                                   std::function<void(TableViewCell&, const GoodsModelPtr&)> configure) {
    setViewModel(viewModel_);
    tableView->setRowHeight(scaledSize(58));
    tableView->setSeparatorStyle(SeparatorStyle::None);
    tableView->setAllowsMultipleSelection(true);
    tableView->registerCell(identifier, std::move(factory));
    arrayDataSource_ = std::make_shared<ArrayDataSource<GoodsModelPtr>>(identifier, std::move(configure));
    arrayDataSource_->setIdentityBlock(goodsIdentity);
    tableView->setDataSource(arrayDataSource_);
    auto self = std::static_pointer_cast<TickedGoodsListViewController>(shared_from_this());
    tableView->setTableDelegate(std::static_pointer_cast<TableViewDelegate>(self));
    std::weak_ptr<TickedGoodsListViewController> weakSelf = self;
    deleteBtn->onTap([weakSelf] {
        if (auto self = weakSelf.lock()) self->onDeleteBtnPressed();
    });
    observations_.push_back(observeChanges(viewModel_->items()).subscribe([weakSelf](const GoodsModelList& items) {
        // Changes are applied on the main thread, and items are captured by value so the list that
        // arrived is the one shown.
        runOnMain([weakSelf, items] {
            if (auto self = weakSelf.lock()) self->itemsChanged(items);
        });
    }));
    setSelectedNum(0);
}

void TickedGoodsListViewController::itemsChanged(const GoodsModelList& items) {
    tableView->setHidden(items.empty());
    // Ticks are cleared before the new items go in, because the old selected indexes would point
    // at different rows of the new list.
    clearSelection();
    arrayDataSource_->setItems(items);
    tableView->reloadData();
    if (items.empty())
        if (auto* navigation = navigationController(); navigation && navigation->topViewController() == this) navigation->pop(true);
}

void TickedGoodsListViewController::setSelectedNum(std::size_t count) {
    selectedNum_ = count;
    deleteBtn->setEnabled(count != 0);
}

void TickedGoodsListViewController::clearSelection() {
    selectedGoodsArray_.clear();
    for (const auto& path : tableView->indexPathsForSelectedRows()) tableView->deselectRow(path, false);
    setSelectedNum(0);
}

void TickedGoodsListViewController::didSelectRow(TableView&, IndexPath path) {
    // Records are appended in tick order, and the count passed on is the array's size.
    selectedGoodsArray_.push_back(arrayDataSource_->itemAtIndexPath(path));
    setSelectedNum(selectedGoodsArray_.size());
}

void TickedGoodsListViewController::didDeselectRow(TableView&, IndexPath path) {
    // Only the first equal record is removed; when the array was already emptied, for example by
    // viewDidDisappear, nothing is found and the count stays zero.
    auto found = std::find(selectedGoodsArray_.begin(), selectedGoodsArray_.end(), arrayDataSource_->itemAtIndexPath(path));
    if (found != selectedGoodsArray_.end()) selectedGoodsArray_.erase(found);
    setSelectedNum(selectedGoodsArray_.size());
}

void TickedGoodsListViewController::viewDidDisappear(bool animated) {
    BaseViewController::viewDidDisappear(animated);
    // Leaving the screen drops the ticked records and disables the delete button.
    selectedGoodsArray_.clear();
    setSelectedNum(0);
}

void TickedGoodsListViewController::deleteSelected() {
    if (selectedGoodsArray_.empty()) return;
    std::weak_ptr<TickedGoodsListViewController> weakSelf = std::static_pointer_cast<TickedGoodsListViewController>(shared_from_this());
    viewModel_->deleteOptionalStocks(selectedGoodsArray_).deliverOnMain().subscribe(
        [weakSelf](const std::string& answer) {
            // The answer is shown even when the screen is gone; only the tick clearing needs the
            // controller.
            if (auto self = weakSelf.lock()) self->clearSelection();
            alertMessageOnWindow(answer);
        },
        [](const Error& error) { alertMessageOnWindow(error.message()); });
}

}  // namespace zt
