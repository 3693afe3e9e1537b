/*
 * Runs the live commentary table. viewDidLoad creates the view model and then setupTableView,
 * which registers the row, builds the array data source and subscribes to the view model. Each new
 * item list replaces the data source's items and reloads the table on the main thread. Errors from
 * either load command show as an alert. Row heights are measured on a template row configured with
 * the item, and each footer request builds a new footer whose binding replaces the last one.
 */
#include "market/news/MarketExplainViewController.h"

#include "signals/PropertySignals.h"
#include "ui/ScreenClass.h"
#include "ui/ViewUtility.h"

namespace zt {

std::shared_ptr<ExplainTableViewCell> makeExplainTableViewCell() {
    return std::dynamic_pointer_cast<ExplainTableViewCell>(loadFromNib("ExplainTableViewCell"));
}

// Releases the current footer's command binding along with the screen.
MarketExplainViewController::~MarketExplainViewController() { footerBinding_.dispose(); }

void MarketExplainViewController::viewDidLoad() {
    BaseTableViewController::viewDidLoad();
    viewModel_ = std::make_shared<MarketExplainViewModel>();
    setViewModel(viewModel_);
    setupTableView();
}



void MarketExplainViewController::setupTableView() {
    auto& table = *tableView();
    table.setSeparatorStyle(SeparatorStyle::None);
    table.setSeparatorInset({});
    table.registerCell("ExplainTableViewCell", [](const std::string&) { return makeExplainTableViewCell(); });
    dataSource_ = std::make_shared<ArrayDataSource<ExplainBeanPtr>>(
        "ExplainTableViewCell", [](TableViewCell& cell, const ExplainBeanPtr& item) {
            if (auto* row = dynamic_cast<ExplainTableViewCell*>(&cell)) row->configureCellForExplainModel(item);
        });
    // Rows are identified by their item id; a null item gets an empty identity.
    dataSource_->setIdentityBlock([](const ExplainBeanPtr& item) { return item ? std::to_string(item->explainId()) : std::string(); });
    table.setDataSource(dataSource_);
    auto self = std::static_pointer_cast<MarketExplainViewController>(shared_from_this());
    table.setTableDelegate(std::static_pointer_cast<TableViewDelegate>(self));

    // The subscription holds the screen weakly, so it does not keep a closed screen alive; once
    // the screen is gone, lists are ignored.
    std::weak_ptr<MarketExplainViewController> weakSelf = self;
    // The list is replaced on the main thread; the table follows it.
    observations_ += observeValues(viewModel_->itemsProperty()).deliverOnMain().subscribe([weakSelf](const MarketExplainViewModel::Items& items) {
        if (auto screen = weakSelf.lock()) {
            screen->dataSource_->setItems(items);
            screen->tableView()->reloadData();
        }
    });
    auto toast = [](const Error& error) { alertMessageOnWindow(error.message()); };
    observations_ += viewModel_->loadMoreCommand().errors().subscribe(toast);
    observations_ += viewModel_->loadLastestCommand().errors().subscribe(toast);
}

std::optional<double> MarketExplainViewController::heightForRow(TableView& table, IndexPath path) {
    // Rows past the data source's items get no height from this delegate.
    if (path.row >= static_cast<int>(dataSource_->items().size())) return std::nullopt;
    const ExplainBeanPtr& item = dataSource_->itemAtIndexPath(path);
    // Measured every time, without keeping heights: rows change only with the whole list.
    return table.heightForCell("ExplainTableViewCell", [&item](TableViewCell& cell) {
        if (auto* row = dynamic_cast<ExplainTableViewCell*>(&cell)) row->configureCellForExplainModel(item);
    });
}

std::optional<double> MarketExplainViewController::heightForFooter(TableView&, int) { return scaledSize(44); }

std::shared_ptr<View> MarketExplainViewController::viewForFooter(TableView& table, int) {
    // The footer is rebuilt on each request, so it switches from the view model's message to the
    // button as soon as rows are held.
    return makeLoadMoreFooter({0, 0, table.bounds().width(), scaledSize(44)}, dataSource_->items().empty(),
                              viewModel_->loadingMessage(), viewModel_->loadMoreCommand(), footerBinding_);
}

}  // namespace zt
