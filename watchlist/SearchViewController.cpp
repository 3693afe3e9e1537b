/*
 * Runs the stock search screen. viewDidLoad creates the view model, subscribes to its active and
 * inactive signals, builds the table and puts the search field in the navigation title. Every text
 * change, whether from editing events or from the field's text property, goes through search(),
 * which replaces the data source's items and reloads the table. configureCell fills each row and
 * wires its button to onRowButton until the cell is reused, and onRowButton adds or deletes the
 * security in the category type_, or kAllOptionalStocksTypeName when type_ is empty. Tapping a
 * row, or the delegate call textFieldSearchGoodsModel, opens the detail screen for the shown list.
 */
#include "SearchViewController.h"

#include "OptionalStockManager.h"
#include "SearchResultTableViewCell.h"

#include "signals/PropertySignals.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ScreenClass.h"
#include "ui/ViewUtility.h"
#include "views/ControlSignal.h"

namespace zt {

void SearchViewController::installFactory() {
    setSearchViewControllerFactory([] { return std::make_shared<SearchViewController>(); });
}

// Before setupTableView has run there is no data source, so a function-local static empty vector
// is returned; a reference to a temporary would dangle.
const std::vector<GoodsModelPtr>& SearchViewController::results() const {
    static const std::vector<GoodsModelPtr> none;
    return searchResultDataSource_ ? searchResultDataSource_->items() : none;
}

void SearchViewController::viewDidLoad() {
    view()->setBackgroundColor(B2Color());
    viewModel_ = std::make_shared<SearchViewModel>();
    setViewModel(viewModel_);
    // The closures hold a weak pointer because the controller owns their subscriptions in
    // subscriptions_ and would otherwise keep itself alive.
    std::weak_ptr<SearchViewController> weakSelf = std::static_pointer_cast<SearchViewController>(shared_from_this());
    // Every appearance shows the default list; every disappearance forgets the viewed list.
    subscriptions_.push_back(viewModel_->didBecomeActiveSignal().subscribe([weakSelf](Unit) {
        if (auto self = weakSelf.lock()) self->search(std::nullopt);
    }));
    subscriptions_.push_back(viewModel_->didBecomeInactiveSignal().subscribe([weakSelf](Unit) {
        if (auto self = weakSelf.lock()) self->viewModel_->clear();
    }));
    // Table setup follows the subscriptions; any search started before this point returns early
    // because the data source is still null.
    setupTableView();
    initSearchBar();
}

void SearchViewController::initSearchBar() {
    // The field is moved left by scaledSize(16) inside a container of the same width, so its right
    // end stops scaledSize(16) short of the container's right edge.
    const double width = view()->bounds().width() - scaledSize(70);
    auto container = std::make_shared<View>(Rect{0, 0, width, scaledSize(26)});
    searchTextField_ = ZTSearchTextField::make({-scaledSize(16), 0, width, scaledSize(26)});
    searchTextField_->setBackgroundColor(B2Color());
    searchTextField_->setFont(S7Font());
    searchTextField_->setPlaceholder("代码/简拼");
    searchTextField_->setClearButtonMode(TextFieldViewMode::WhileEditing);
    auto self = std::static_pointer_cast<SearchViewController>(shared_from_this());
    // The controller serves as both delegates; shouldBeginEditing and textFieldSearchGoodsModel
    // below are the callbacks they use.
    searchTextField_->setDelegate(std::static_pointer_cast<TextFieldDelegate>(self));
    searchTextField_->setSearchDelegate(std::static_pointer_cast<ZTSearchTextFieldDelegate>(self));
    std::weak_ptr<SearchViewController> weakSelf = self;
    // Typed on the platform keyboard.
    searchTextField_->addTarget(ControlEvent::EditingChanged, [weakSelf](Control& field) {
        if (auto self = weakSelf.lock()) self->search(static_cast<TextField&>(field).text());
    });
    // Set by the stock keyboard (no editing event): the text itself, including its first value.
    subscriptions_.push_back(observeValues(searchTextField_->textProperty()).subscribe([weakSelf](const std::string& text) {
        // Moves to the main thread before searching, because the search reloads the table; the
        // text is captured by value for the posted call.
        runOnMain([weakSelf, text] {
            if (auto self = weakSelf.lock()) self->search(text);
        });
    }));
    container->addSubview(searchTextField_);
    navigationItem().setTitleView(container);
}

void SearchViewController::setupTableView() {
    auto table = tableView();
    table->setRowHeight(scaledSize(51));
    table->setSeparatorColor(B4Color());
    table->setSeparatorInset({});
    table->registerCell(SearchResultTableViewCell::kIdentifier, [](const std::string& id) {
        return std::make_shared<SearchResultTableViewCell>(id);
    });
    std::weak_ptr<SearchViewController> weakSelf = std::static_pointer_cast<SearchViewController>(shared_from_this());
    searchResultDataSource_ = std::make_shared<ArrayDataSource<GoodsModelPtr>>(
        SearchResultTableViewCell::kIdentifier, [weakSelf](TableViewCell& cell, const GoodsModelPtr& goods) {
            if (auto self = weakSelf.lock()) self->configureCell(cell, goods);
        });
    searchResultDataSource_->setIdentityBlock(goodsIdentity);
    table->setDataSource(searchResultDataSource_);
    // The lock succeeds here because this method runs on a controller already owned through
    // shared_from_this.
    table->setTableDelegate(std::static_pointer_cast<TableViewDelegate>(weakSelf.lock()));
}

void SearchViewController::search(const std::optional<std::string>& text) {
    if (!viewModel_ || !searchResultDataSource_) return;
    std::weak_ptr<SearchViewController> weakSelf = std::static_pointer_cast<SearchViewController>(shared_from_this());
    // A nullopt list is shown as an empty table; each call replaces the whole item list rather
    // than merging with it.
    viewModel_->searchStockForSearchText(text).subscribe([weakSelf](const std::optional<GoodsModelList>& list) {
        auto self = weakSelf.lock();
        if (!self) return;
        self->searchResultDataSource_->setItems(list.value_or(GoodsModelList{}));
        self->tableView()->reloadData();
    });
}

void SearchViewController::configureCell(TableViewCell& cell, const GoodsModelPtr& goods) {
    // A screen opened without setType stores the all-watchlists category on its first configured
    // row, so the row state and onRowButton use the same name.
    if (!type_) type_ = kAllOptionalStocksTypeName;
    auto* row = dynamic_cast<SearchResultTableViewCell*>(&cell);
    if (!row) return;
    const auto& items = searchResultDataSource_->items();
    // Focus is decided by comparing against the first item: with results [A, B, C] only A's row
    // gets the focus color, and an empty list has no focus row.
    const bool isFocus = !items.empty() && items.front() == goods;
    row->configWithGoodsModel(goods, isFocus, *type_);
    std::weak_ptr<SearchViewController> weakSelf = std::static_pointer_cast<SearchViewController>(shared_from_this());
    std::weak_ptr<Button> weakButton = row->button();
    // takeUntil(reuseSignal) ends this subscription when the cell is recycled, so a reused cell's
    // button stops acting on the security it showed before; the goods is captured per subscription
    // for the same reason.
    controlEventSignal(row->button(), ControlEvent::TouchUpInside)
        .takeUntil(row->reuseSignal())
        .subscribe([weakSelf, weakButton, goods](Unit) {
            auto self = weakSelf.lock();
            auto button = weakButton.lock();
            if (self && button) self->onRowButton(button, goods);
        });
}

void SearchViewController::onRowButton(const std::shared_ptr<Button>& button, const GoodsModelPtr& goods) {
    auto& manager = OptionalStockManager::sharedOptionalStockManager();
    const std::string type = type_.value_or(kAllOptionalStocksTypeName);
    // The button's current state chooses the request: a selected button, a held security, deletes
    // it, and any other state adds it.
    auto answer = button->isSelected() ? manager.deleteOptionalStock(goods, type) : manager.addOptionalStock(goods, type);
    std::weak_ptr<SearchViewController> weakSelf = std::static_pointer_cast<SearchViewController>(shared_from_this());
    // The change may wait behind other requests of the store: the hub shows over the list until it
    // is answered, and the answer's toast follows. Leaving the screen does not stop the change.
    withLoadingHubOnWindow(answer.deliverOnMain())
        .subscribe(
            [weakSelf, goods, type](const std::string& message) {
                alertMessageOnWindow(message);
                auto self = weakSelf.lock();
                if (!self) return;
                // The row shows what the store now holds rather than flipping: a second tap made before
                // the first one's answer asked for the same change again, and two flips would undo it.
                const bool held = OptionalStockManager::sharedOptionalStockManager().isExistInAllOptionalStocks(goods, type);
                // Rows are matched by the code text they display, because a cell keeps no
                // reference to its goods; every visible row with that code is updated.
                for (const auto& cell : self->tableView()->visibleCells())
                    if (auto row = std::dynamic_pointer_cast<SearchResultTableViewCell>(cell);
                        row && row->stockCodeLabel()->text() == goods->getGoodsCodeString())
                        row->button()->setSelected(held);
            },
            [](const Error& error) { alertMessageOnWindow(error.message()); });
}

void SearchViewController::viewDidAppear(bool animated) {
    BaseTableViewController::viewDidAppear(animated);
    // The field takes focus each time the screen appears and gives it up in viewWillDisappear.
    searchTextField_->becomeFirstResponder();
}

void SearchViewController::viewWillDisappear(bool animated) {
    BaseTableViewController::viewWillDisappear(animated);
    searchTextField_->resignFirstResponder();
}

void SearchViewController::viewDidDisappear(bool animated) { BaseTableViewController::viewDidDisappear(animated); }

void SearchViewController::didSelectRow(TableView& table, IndexPath path) {
    table.deselectRow(path, true);
    // The whole result list and the tapped index are passed, so the detail screen receives the
    // list together with its position.
    showGoodsDetail(*this, searchResultDataSource_->items(), path.row);
}

void SearchViewController::willDisplayCell(TableView&, TableViewCell&, IndexPath) {}

void SearchViewController::scrollViewDidScroll(ScrollView&) {
    // Any scroll dismisses the keyboard.
    if (searchTextField_ && searchTextField_->isFirstResponder()) searchTextField_->resignFirstResponder();
}

bool SearchViewController::shouldBeginEditing(TextField&) {
    // Each new editing session sets type 0, and any type other than 1 installs the KeyBoardView
    // input view, which undoes a switch made by changeKeyboardType.
    searchTextField_->setKeyBoardViewType(0);
    return true;
}

void SearchViewController::textFieldSearchGoodsModel() {
    // With no results nothing opens; otherwise the first row, the focus row, is shown.
    const auto& items = searchResultDataSource_->items();
    if (!items.empty()) showGoodsDetail(*this, items, 0);
}

}  // namespace zt
