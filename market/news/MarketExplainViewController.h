#pragma once
// The live commentary page of the market pager: rows as tall as their text, measured on a
// template row each time, and the load-more footer.

#include "market/news/ExplainTableViewCell.h"
#include "market/news/LoadMoreFooter.h"
#include "market/news/MarketExplainViewModel.h"
#include "signals/Disposable.h"
#include "ui/ArrayDataSource.h"
#include "ui/BaseScreens.h"

namespace zt {

class MarketExplainViewController : public BaseTableViewController, public TableViewDelegate {
public:
    ~MarketExplainViewController() override;

    void viewDidLoad() override;
    void setupTableView();

    const std::shared_ptr<MarketExplainViewModel>& explainViewModel() const { return viewModel_; }
    const std::shared_ptr<ArrayDataSource<ExplainBeanPtr>>& explainArrayDataSource() const { return dataSource_; }

    // TableViewDelegate
    std::optional<double> heightForRow(TableView& table, IndexPath path) override;
    std::optional<double> heightForFooter(TableView& table, int section) override;
    std::shared_ptr<View> viewForFooter(TableView& table, int section) override;

private:
    std::shared_ptr<MarketExplainViewModel> viewModel_;
    std::shared_ptr<ArrayDataSource<ExplainBeanPtr>> dataSource_;
    SerialDisposable footerBinding_;
    ScopedDisposable observations_;
};

// A new row from the interface file "ExplainTableViewCell" of the current screen class.
std::shared_ptr<ExplainTableViewCell> makeExplainTableViewCell();

}  // namespace zt
