/*
 * Runs the market news table. viewDidLoad makes the view model and sets up the table, whose data
 * source follows the view model's list on the main thread. The pager drives refreshes through
 * updateMarketNews, which keeps only the latest refresh subscription. The footer's button runs the
 * load-more command. Tapping a row hands the whole list and the row to openArticles, or pushes the
 * article viewer.
 */
#include "market/news/MarketNewsViewController.h"

#include "market/news/NewsDetailViewController.h"
#include "signals/PropertySignals.h"
#include "ui/ViewControllerUtility.h"
#include "ui/ScreenClass.h"
#include "ui/ViewUtility.h"

namespace zt {

MarketNewsViewController::~MarketNewsViewController() {
    footerBinding_.dispose();
    // Disposing the refresh subscription ends any refresh still waiting for its reply when the
    // screen goes away.
    update_.dispose();
}

void MarketNewsViewController::viewDidLoad() {
    BaseTableViewController::viewDidLoad();
    viewModel_ = std::make_shared<MarketNewsViewModel>();
    setViewModel(viewModel_);
    setupTableView();
}

void MarketNewsViewController::viewWillAppear(bool animated) {
    BaseTableViewController::viewWillAppear(animated);
    tableView()->reloadData();  // articles read in the viewer turn grey
}

void MarketNewsViewController::viewDidAppear(bool animated) {
    BaseTableViewController::viewDidAppear(animated);
    tableView()->reloadData();
}

void MarketNewsViewController::setupTableView() {
    auto& table = *tableView();
    table.setSeparatorStyle(SeparatorStyle::None);
    table.setRowHeight(scaledSize(58));
    table.registerCell("MarketNewsTableViewCell", [](const std::string&) { return makeMarketNewsTableViewCell(); });
    dataSource_ = std::make_shared<ArrayDataSource<NewsModelPtr>>(
        "MarketNewsTableViewCell", [](TableViewCell& cell, const NewsModelPtr& item) {
            if (auto* row = dynamic_cast<MarketNewsTableViewCell*>(&cell); row && item) row->configureForNewsModel(*item);
        });
    // Rows are identified by their content URL; a null item gets an empty identity.
    dataSource_->setIdentityBlock([](const NewsModelPtr& item) { return item ? item->contentUrl() : std::string(); });
    table.setDataSource(dataSource_);
    auto self = std::static_pointer_cast<MarketNewsViewController>(shared_from_this());
    table.setTableDelegate(std::static_pointer_cast<TableViewDelegate>(self));

    std::weak_ptr<MarketNewsViewController> weakSelf = self;
    // Each list the view model publishes replaces the data source's items and reloads the table on
    // the main thread. The weak capture lets the screen be released while still subscribed.
    observations_ += observeValues(viewModel_->itemsProperty()).deliverOnMain().subscribe([weakSelf](const NewsModelList& items) {
        if (auto screen = weakSelf.lock()) {
            screen->dataSource_->setItems(items);
            screen->tableView()->reloadData();
        }
    });
    observations_ += viewModel_->loadMoreMarketNewsCommand().errors().subscribe(
        [](const Error& error) { alertMessageOnWindow(error.message()); });
}

void MarketNewsViewController::updateMarketNews() {
    loadViewIfNeeded();  // the pager may select the page before it has shown it
    // The view model is made in viewDidLoad; if loading the view did not create it, there is
    // nothing to refresh.
    if (!viewModel_) return;
    // One refresh at a time: a new selection drops the one before and its reply.
    update_.set(viewModel_->updateMarketNews().deliverOnMain().subscribe(
        [](const Unit&) {}, [](const Error& error) { alertMessageOnWindow(error.message()); }));
}

std::optional<double> MarketNewsViewController::heightForFooter(TableView&, int) {
    // At kMostItems (100) rows the list can grow no further, so the footer takes no height. Below
    // that it is 44 points, unscaled, unlike the rows.
    return dataSource_->items().size() < static_cast<size_t>(MarketNewsViewModel::kMostItems) ? 44.0 : 0.0;
}

std::shared_ptr<View> MarketNewsViewController::viewForFooter(TableView& table, int) {
    // Matches heightForFooter: there is no footer view once the list is full.
    if (dataSource_->items().size() >= static_cast<size_t>(MarketNewsViewModel::kMostItems)) return nullptr;
    return makeLoadMoreFooter({0, 0, table.bounds().width(), 44}, dataSource_->items().empty(),
                              viewModel_->loadingMessage(), viewModel_->loadMoreMarketNewsCommand(), footerBinding_);
}

void MarketNewsViewController::didSelectRow(TableView& table, IndexPath path) {
    table.deselectRow(path, true);
    const NewsModelList& items = dataSource_->items();
    // A tap on a row the data source no longer holds is ignored.
    if (path.row < 0 || path.row >= static_cast<int>(items.size())) return;
    // Both paths receive the whole list and the tapped index, so the viewer starts at that article
    // within the list.
    if (openArticles) openArticles(items, path.row);
    else pushController(*this, NewsDetailPageViewController::initWithNewsModels(items, path.row), true);
}

}  // namespace zt
