#pragma once
// The market news page of the market pager: rows of 58 points (scaled), the load-more footer while
// the list holds fewer than 100 items, and a tap opening the article viewer on the whole list.

#include "market/news/LoadMoreFooter.h"
#include "market/news/MarketNewsViewModel.h"
#include "market/news/NewsCells.h"
#include "signals/Disposable.h"
#include "ui/ArrayDataSource.h"
#include "ui/BaseScreens.h"

#include <functional>

namespace zt {

class MarketNewsViewController : public BaseTableViewController, public TableViewDelegate {
public:
    ~MarketNewsViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void setupTableView();
    // Refreshes the list; the market pager calls it each time this page becomes current.
    void updateMarketNews();

    const std::shared_ptr<MarketNewsViewModel>& newsViewModel() const { return viewModel_; }

    // Opens the viewer over the list at a row; unset, the article viewer is pushed.
    std::function<void(const NewsModelList&, long)> openArticles;

    // TableViewDelegate
    std::optional<double> heightForFooter(TableView& table, int section) override;
    std::shared_ptr<View> viewForFooter(TableView& table, int section) override;
    void didSelectRow(TableView& table, IndexPath path) override;

private:
    std::shared_ptr<MarketNewsViewModel> viewModel_;
    std::shared_ptr<ArrayDataSource<NewsModelPtr>> dataSource_;
    SerialDisposable footerBinding_;
    SerialDisposable update_;  // the refresh of the latest selection
    ScopedDisposable observations_;
};

}  // namespace zt
