#pragma once
// The edit list of one watchlist category (any but 持仓): tick rows, delete the ticked ones (asking
// first when deleting from 所有自选 would take them out of other categories too), copy them into
// another category chosen in a popover, or move one row to the top. The rows are always the
// store's list, read again after every change; the screen closes itself when the list is empty.

#include "EditOptionalStockViewModel.h"
#include "OptionalStockTypePopoverViewController.h"

#include "screens/AlertView.h"
#include "screens/LayoutConstraint.h"
#include "screens/Popover.h"
#include "ui/ArrayDataSource.h"
#include "ui/BaseScreens.h"
#include "views/Button.h"

#include <memory>
#include <string>

namespace zt {

class EditOptionalStockViewController : public BaseViewController, public TableViewDelegate, public AlertViewDelegate {
public:
    // The screen of the interface file "OptionalStockMain", with a new view model.
    static std::shared_ptr<EditOptionalStockViewController> init();
    EditOptionalStockViewController();

    const std::string& editTypeName() const { return editTypeName_; }
    // Titles the screen "编辑<name>" and sizes the delete button (half the width for 所有自选).
    void setEditTypeName(const std::string& name);

    const std::shared_ptr<EditOptionalStockViewModel>& editViewModel() const { return viewModel_; }
    const GoodsModelList& selectedGoodsArray() const { return selectedGoodsArray_; }
    std::size_t selectedNum() const { return selectedNum_; }
    const std::shared_ptr<OptionalStockTypePopoverViewController>& typeContentViewController();
    const std::shared_ptr<Popover>& typePopoverController();
    // The confirmation shown by the last delete, if any.
    const std::shared_ptr<AlertView>& confirmation() const { return confirmation_; }

    // The popover's look, set for every popover made from now on.
    static void customPopoverViewControllerAppearance();

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewDidDisappear(bool animated) override;

    void onDeleteBtnPressed();
    void onAddToOtherTypeBtnPressed();
    // The move-to-top of a row's button.
    void moveToTop(const GoodsModelPtr& goods);

    void didSelectRow(TableView& table, IndexPath path) override;
    void didDeselectRow(TableView& table, IndexPath path) override;
    void clickedButtonAtIndex(AlertView& alert, int index) override;

    // Made by the interface file.
    std::shared_ptr<TableView> tableView;
    std::shared_ptr<Button> deleteBtn, addToOtherTypeBtn;
    LayoutConstraintPtr deleteBtnWidthConstraint;

private:
    void setupTableView();
    void configureCell(TableViewCell& cell, const GoodsModelPtr& goods);
    void itemsChanged(const GoodsModelList& items);
    void setSelectedNum(std::size_t count);
    void clearSelection();
    void applyDeleteBtnWidth();
    void deleteSelected();
    void addSelectedToType(std::size_t row);

    std::shared_ptr<EditOptionalStockViewModel> viewModel_;
    std::string editTypeName_;
    std::shared_ptr<ArrayDataSource<GoodsModelPtr>> arrayDataSource_;
    GoodsModelList selectedGoodsArray_;
    std::size_t selectedNum_ = 0;
    std::shared_ptr<OptionalStockTypePopoverViewController> typeContentViewController_;
    std::shared_ptr<Popover> typePopoverController_;
    std::shared_ptr<AlertView> confirmation_;
    std::vector<DisposablePtr> observations_;
};

}  // namespace zt
