/*
 * Shows one sector's stocks over a sector ranking page. The owner creates the screen with a back
 * command, which both the header row's button and the back keys execute. The sector arrives
 * through setModel. It reaches the view model at once if the view has loaded, and otherwise in
 * viewDidLoad. Row 0 shows itemAtIndex(0) in a group-rank cell and later rows use goods cells, so
 * selecting table row n opens entry n - 1 of getItems. Each appearance runs a sort load, and
 * disappearing clears the sector.
 */
#include "GoodsOfGroupRankListViewController.h"

#include "market/GoodsCellView.h"
#include "market/GroupRankTableViewCell.h"
#include "market/RankCellNames.h"
#include "market/RankListSupport.h"
#include "signals/PropertySignals.h"
#include "ui/ColorCustom.h"
#include "ui/ScreenClass.h"
#include "ui/ViewControllerUtility.h"
#include "ui/ViewUtility.h"

namespace zt {

std::shared_ptr<GoodsOfGroupRankListViewController> GoodsOfGroupRankListViewController::initWithBackCommand(
    Command<Unit, Unit>* backCommand) {
    auto screen = initFromNib<GoodsOfGroupRankListViewController>();
    // Kept as a raw pointer; the creating page owns the command.
    screen->backCommand_ = backCommand;
    // The back keys close the list as its header's button does, also once that has scrolled away.
    screen->setBackAction([backCommand] {
        if (backCommand) backCommand->execute();
    });
    return screen;
}

void GoodsOfGroupRankListViewController::setModel(GoodsModelPtr model) {
    model_ = std::move(model);
    // Before the view loads, only the field changes, and viewDidLoad hands it on.
    if (isViewLoaded()) viewModel_->setModel(model_);
}

void GoodsOfGroupRankListViewController::viewDidLoad() {
    setViewModel(viewModel_);
    // Needs a shared owner: the data source, the delegate and the sort helper take weak pointers
    // to this screen.
    auto self = std::static_pointer_cast<GoodsOfGroupRankListViewController>(shared_from_this());
    std::weak_ptr<GoodsOfGroupRankListViewController> weak = self;

    sortHelper_ = makeRankSortHelper(std::weak_ptr<SortHelperDelegate>(self));
    for (const auto& label : sortLabels) {
        const bool percent = label->tag() == QuoteField::kZDF;
        if (percent) label->setTag(QuoteField::kZDF);
        // Only the change-percent column is flagged as a percent column.
        sortHelper_->addSortItem(label, percent, false);
    }

    styleRankTable(*tableView);
    tableView->registerCell(kGoodsTableCell, [](const std::string& id) { return std::make_shared<GoodsTableViewCell>(id); });
    tableView->registerCell(kGroupRankCell, [](const std::string&) -> std::shared_ptr<TableViewCell> { return GroupRankTableViewCell::loadFromNib(); });
    tableView->setDataSource(std::weak_ptr<TableViewDataSource>(self));
    tableView->setTableDelegate(std::weak_ptr<TableViewDelegate>(self));

    // The view model follows the screen's sector from here on.
    viewModel_->setModel(model_);
    subscriptions_.push_back(toastRankErrors(*viewModel_));
    // Each new row list reloads the whole table, since the rows come from the view model rather
    // than an array data source.
    subscriptions_.push_back(observeValues(viewModel_->itemsProperty()).deliverOnMain().subscribe([weak](const std::vector<GoodsModelPtr>&) {
        if (auto me = weak.lock()) me->tableView->reloadData();
    }));
}

void GoodsOfGroupRankListViewController::viewDidAppear(bool animated) {
    BaseViewController::viewDidAppear(animated);
    // Each appearance loads again from the top.
    viewModel_->sortCommand().execute(RankLoad::Sort);
}

void GoodsOfGroupRankListViewController::viewDidDisappear(bool animated) {
    BaseViewController::viewDidDisappear(animated);
    // Once the view has loaded, clearing the sector also clears it in the view model.
    setModel(nullptr);
}

int GoodsOfGroupRankListViewController::numberOfRows(TableView&, int) { return static_cast<int>(viewModel_->numberOfItems()); }

std::shared_ptr<TableViewCell> GoodsOfGroupRankListViewController::cellForRow(TableView& table, IndexPath path) {
    auto item = viewModel_->itemAtIndex(static_cast<std::size_t>(path.row));
    // Row 0 is the sector header. Its button is shown selected, and tapping it executes the back
    // command, which closes the list.
    if (path.row == 0) {
        auto cell = std::static_pointer_cast<GroupRankTableViewCell>(table.dequeueReusableCell(kGroupRankCell));
        cell->configWithGoodsModel2(item);
        cell->explainButton->setSelected(true);
        auto* command = backCommand_;
        cell->setExplainAction([command] {
            if (command) command->execute();
        });
        return cell;
    }
    auto cell = std::static_pointer_cast<GoodsTableViewCell>(table.dequeueReusableCell(kGoodsTableCell));
    cell->goodsCellView()->configWithGoodsModel(item);
    return cell;
}

std::string GoodsOfGroupRankListViewController::identityForRow(TableView&, IndexPath path) {
    return goodsIdentity(viewModel_->itemAtIndex(static_cast<std::size_t>(path.row)));
}

void GoodsOfGroupRankListViewController::didSelectRow(TableView&, IndexPath path) {
    // The header row opens nothing.
    if (path.row < 1) return;
    const auto stocks = viewModel_->getItems();
    // Example: tapping table row 3 opens the detail for index 2 of getItems.
    if (!stocks.empty()) showGoodsDetail(*this, stocks, path.row - 1);
}

void GoodsOfGroupRankListViewController::doSortTitle(std::int64_t tag, std::int64_t sortType) {
    sortRankBy(*viewModel_, tag, sortType);
}

}  // namespace zt
