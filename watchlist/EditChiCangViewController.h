#pragma once
// The holdings editor: each security of 持仓 with its quantity and cost in two fields. Changed rows
// are saved in one batch when the screen is left; ticked rows can be deleted from 持仓. The footer
// with the delete button rides above the keyboard.

#include "EditOptionalStockViewModel.h"

#include "foundation/NotificationCenter.h"
#include "screens/LayoutConstraint.h"
#include "ui/ArrayDataSource.h"
#include "ui/BaseScreens.h"
#include "views/Button.h"

#include <memory>

namespace zt {

class EditChiCangViewController : public BaseViewController, public TableViewDelegate {
public:
    // The screen of the interface file "OptionalStockMain", editing 持仓.
    static std::shared_ptr<EditChiCangViewController> init();
    EditChiCangViewController();
    ~EditChiCangViewController() override;

    const std::shared_ptr<EditOptionalStockViewModel>& editViewModel() const { return viewModel_; }
    const GoodsModelList& selectedGoodsArray() const { return selectedGoodsArray_; }
    std::size_t selectedNum() const { return selectedNum_; }
    // The pending holdings changes, in the order they were started.
    const GoodsModelList& tempAlterStocks() const { return tempAlterStocks_; }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void onDeleteBtnPressed();
    // Sends the pending changes of the rows still in 持仓.
    void updateChiCangStocks();

    void didSelectRow(TableView& table, IndexPath path) override;
    void didDeselectRow(TableView& table, IndexPath path) override;

    // Made by the interface file.
    std::shared_ptr<TableView> tableView;
    std::shared_ptr<View> footerView;
    std::shared_ptr<Button> deleteBtn;
    LayoutConstraintPtr footerViewBottomContraint;

private:
    void setupTableView();
    void configureCell(TableViewCell& cell, const GoodsModelPtr& goods);
    void itemsChanged(const GoodsModelList& items);
    void setSelectedNum(std::size_t count);
    void clearSelection();
    void observeKeyboard();

    std::shared_ptr<EditOptionalStockViewModel> viewModel_;
    std::shared_ptr<ArrayDataSource<GoodsModelPtr>> arrayDataSource_;
    GoodsModelList selectedGoodsArray_;
    std::size_t selectedNum_ = 0;
    GoodsModelList tempAlterStocks_;
    std::vector<DisposablePtr> observations_;
    std::vector<NotificationCenter::ObserverId> keyboardObservers_;
};

}  // namespace zt
