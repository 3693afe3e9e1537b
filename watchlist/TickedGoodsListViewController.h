#pragma once
// What the edit list and the holdings editor share: one category's records in a table whose rows
// can be ticked, a delete button for the ticked ones, the ticks emptied whenever the list changes,
// and the screen closing itself when the list becomes empty.

#include "EditOptionalStockViewModel.h"

#include "ui/ArrayDataSource.h"
#include "ui/BaseScreens.h"
#include "views/Button.h"

#include <memory>
#include <string>

namespace zt {

class TickedGoodsListViewController : public BaseViewController, public TableViewDelegate {
public:
    const std::shared_ptr<EditOptionalStockViewModel>& editViewModel() const { return viewModel_; }
    // The ticked records, in the order they were ticked.
    const GoodsModelList& selectedGoodsArray() const { return selectedGoodsArray_; }
    std::size_t selectedNum() const { return selectedNum_; }

    // The delete button: deletes the ticked rows.
    virtual void onDeleteBtnPressed() { deleteSelected(); }

    void viewDidDisappear(bool animated) override;
    void didSelectRow(TableView& table, IndexPath path) override;
    void didDeselectRow(TableView& table, IndexPath path) override;

    // Made by the interface file.
    std::shared_ptr<TableView> tableView;
    std::shared_ptr<Button> deleteBtn;

protected:
    TickedGoodsListViewController();
    // Rows of `identifier` made by `factory`, filled by `configure`; follows the view model's items.
    void setupTableView(const std::string& identifier, TableView::CellFactory factory,
                        std::function<void(TableViewCell&, const GoodsModelPtr&)> configure);
    // The buttons that need a tick follow the count.
    virtual void setSelectedNum(std::size_t count);
    void clearSelection();
    // Deletes the ticked records from the category and shows the answer.
    void deleteSelected();
    const std::shared_ptr<ArrayDataSource<GoodsModelPtr>>& arrayDataSource() const { return arrayDataSource_; }

    std::shared_ptr<EditOptionalStockViewModel> viewModel_;
    std::vector<DisposablePtr> observations_;

private:
    void itemsChanged(const GoodsModelList& items);

    std::shared_ptr<ArrayDataSource<GoodsModelPtr>> arrayDataSource_;
    GoodsModelList selectedGoodsArray_;
    std::size_t selectedNum_ = 0;
};

}  // namespace zt
