#pragma once
// The alert list: every security with settings, newest last alert first; a row opens the editor,
// a swipe reveals the delete button, which deletes after a confirmation. Reloaded each time it shows.

#include "WarningListViewModel.h"
#include "screens/AlertView.h"
#include "screens/TableView.h"
#include "ui/BaseScreens.h"
#include "ui/DashSeparatorCells.h"
#include "views/Label.h"

namespace zt {

class WarningTableViewCell : public DashSeparatorTableViewCell {
public:
    explicit WarningTableViewCell(std::string reuseIdentifier);
    void layoutSubviews() override;
    void setupCellWithModel(const WarningInfoModel& model, int index);
    std::shared_ptr<Label> numberLabel, goodsNameLabel, goodsCodeLabel, timeLabel;
    std::shared_ptr<View> goodsInfoView;
};

class WarningListViewController : public BaseViewController, public TableViewDataSource, public TableViewDelegate {
public:
    const std::shared_ptr<WarningListViewModel>& listViewModel() const { return viewModel_; }
    const std::shared_ptr<TableView>& tableView() const { return tableView_; }
    const std::shared_ptr<AlertView>& alertView() const { return alertView_; }
    // The label shown while the list is empty, or null.
    std::shared_ptr<Label> noDataLabel() const { return noDataLabel_; }

    void showAlertViewWithIndexPath(IndexPath path);
    void checkNeedShowNoDataView();

    int numberOfRows(TableView&, int) override { return static_cast<int>(viewModel_->warningStocks().size()); }
    std::shared_ptr<TableViewCell> cellForRow(TableView&, IndexPath path) override;
    // A row is named by its stock.
    std::string identityForRow(TableView&, IndexPath path) override;
    void didSelectRow(TableView&, IndexPath path) override;
    std::vector<RowAction> editActionsForRow(TableView&, IndexPath path) override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    std::shared_ptr<View> headView_;
    std::shared_ptr<TableView> tableView_;
    std::shared_ptr<WarningListViewModel> viewModel_;
    std::shared_ptr<AlertView> alertView_;
    std::shared_ptr<Label> noDataLabel_;
    std::vector<DisposablePtr> subscriptions_;
};

}  // namespace zt
