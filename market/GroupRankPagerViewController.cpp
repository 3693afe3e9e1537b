/*
 * Runs the sector ranking: a pager with one list screen per class tab. Each list pages in more
 * sectors as its last row comes into view. It opens a sector's stocks as a child screen laid over
 * the list. Opening the child stops the list's scrolling and deactivates its view model, which
 * stops its refresh timer. The back command is owned here and handed to the child; it reverses
 * both steps and removes the child. The child screen is made once and reused for later sectors,
 * and leaving the page also removes a child that is still attached.
 */
#include "GroupRankPagerViewController.h"

#include "foundation/StringTable.h"
#include "market/GroupRankTableViewCell.h"
#include "market/RankCellNames.h"
#include "market/RankListSupport.h"
#include "services/StockConstants.h"
#include "signals/PropertySignals.h"
#include "ui/ColorCustom.h"
#include "ui/ScreenClass.h"
#include "ui/ViewControllerUtility.h"
#include "ui/ViewUtility.h"

namespace zt {

std::shared_ptr<GroupRankListViewController> GroupRankListViewController::initWithClassType(std::uint32_t classType) {
    auto screen = initFromNib<GroupRankListViewController>();
    screen->viewModel_ = GroupRankListViewModel::initWithClassType(classType);
    return screen;
}

void GroupRankListViewController::viewDidLoad() {
    setViewModel(viewModel_);
    auto self = std::static_pointer_cast<GroupRankListViewController>(shared_from_this());
    std::weak_ptr<GroupRankListViewController> weak = self;

    // Only the change-percent column sorts here.
    sortLabel->setTag(QuoteField::kZDF);
    sortHelper_ = makeRankSortHelper(std::weak_ptr<SortHelperDelegate>(self));
    sortHelper_->addSortItem(sortLabel, true, !viewModel_->isDescend());

    // The cell block holds a weak pointer, because this screen owns the data source.
    arrayDataSource_ = std::make_shared<ArrayDataSource<GoodsModelPtr>>(kGroupRankCell, [weak](TableViewCell& cell, const GoodsModelPtr& group) {
        auto* row = dynamic_cast<GroupRankTableViewCell*>(&cell);
        if (!row) return;
        row->configWithGoodsModel(group);
        // Each configuration replaces the cell's action, so a reused cell opens the sector it
        // shows now.
        row->setExplainAction([weak, group] {
            if (auto me = weak.lock()) me->showGoodsListForGroup(group);
        });
    });
    arrayDataSource_->setIdentityBlock(goodsIdentity);
    styleRankTable(*tableView);
    tableView->registerCell(kGroupRankCell, [](const std::string&) -> std::shared_ptr<TableViewCell> { return GroupRankTableViewCell::loadFromNib(); });
    tableView->setDataSource(arrayDataSource_);
    tableView->setTableDelegate(std::weak_ptr<TableViewDelegate>(self));

    subscriptions_.push_back(toastRankErrors(*viewModel_));
    subscriptions_.push_back(showRankRows(*viewModel_, arrayDataSource_, tableView));
}

void GroupRankListViewController::viewDidAppear(bool animated) {
    BaseViewController::viewDidAppear(animated);
    viewModel_->sortCommand().execute(RankLoad::Sort);
}

void GroupRankListViewController::viewDidDisappear(bool animated) {
    BaseViewController::viewDidDisappear(animated);
    // Only a child still attached to this page is taken down, and scrolling comes back with it.
    if (goodsOfGroupController_ && goodsOfGroupController_->parent() == this) {
        goodsOfGroupController_->removeFromParent();
        goodsOfGroupController_->view()->removeFromSuperview();
        tableView->setScrollEnabled(true);
    }
}

void GroupRankListViewController::willDisplayCell(TableView&, TableViewCell&, IndexPath path) {
    // Example: with 20 sectors shown, displaying row 19 asks for the next page.
    if (static_cast<std::size_t>(path.row) + 1 == arrayDataSource_->items().size()) loadMoreData();
}

// Disposes a page request that may still be on its way.
GroupRankListViewController::~GroupRankListViewController() { pageLoad_.dispose(); }

void GroupRankListViewController::loadMoreData() {
    // One load of the list at a time, the view model's: while one runs (this page, a refresh, a
    // sort) the last row shown again asks nothing, and it asks once that load has ended, also when
    // a refresh took over from a page that is still on its way.
    if (!viewModel_->canBeginPageLoad()) return;
    // The page's rows reach the table through the view model; this subscription only reports
    // failures, as an alert.
    pageLoad_.set(viewModel_->loadMore().deliverOnMain().subscribe([](const Unit&) {},
                                                                   [](const Error& error) { alertMessageOnWindow(error.message()); }));
}

void GroupRankListViewController::didSelectRow(TableView&, IndexPath path) {
    const auto& items = arrayDataSource_->items();
    // There is no header row here, so the tapped row is the index.
    if (!items.empty()) showGoodsDetail(*this, items, path.row);
}

void GroupRankListViewController::doSortTitle(std::int64_t tag, std::int64_t sortType) {
    sortRankBy(*viewModel_, tag, sortType);
}

void GroupRankListViewController::showGoodsListForGroup(const GoodsModelPtr& group) {
    // While the child covers the list, the list can't scroll and its view model is inactive, so
    // its timer refreshes nothing underneath.
    tableView->setScrollEnabled(false);
    viewModel_->setActive(false);
    if (!goodsOfGroupController_) {
        // The back command and the child are made on first use. The child keeps only the command's
        // raw pointer, and backCommand_ here owns it.
        std::weak_ptr<GroupRankListViewController> weak = std::static_pointer_cast<GroupRankListViewController>(shared_from_this());
        backCommand_ = std::make_unique<Command<Unit, Unit>>([weak](const Unit&) {
            if (auto me = weak.lock()) me->removeGoodsOfGroupRankListViewController();
            // The removal is done before the signal is returned; the signal carries no value.
            return Signal<Unit>::empty();
        });
        goodsOfGroupController_ = GoodsOfGroupRankListViewController::initWithBackCommand(backCommand_.get());
        // Sized to the page's bounds once, when the child is created.
        goodsOfGroupController_->view()->setFrame(view()->bounds());
    }
    // Reused for each later sector; setModel hands the new sector to the child's view model once
    // the child's view has loaded.
    goodsOfGroupController_->setModel(group);
    addChild(goodsOfGroupController_);
    view()->addSubview(goodsOfGroupController_->view());
    // Added over a page on screen, it appears with it.
    if (isOnScreen()) {
        // The appearance transition is driven by hand so the child gets viewDidAppear, whose sort
        // load fetches the sector's stocks.
        goodsOfGroupController_->beginAppearanceTransition(true, false);
        goodsOfGroupController_->endAppearanceTransition();
    }
}

void GroupRankListViewController::removeGoodsOfGroupRankListViewController() {
    // Scrolling and the view model come back first, even when no child is attached.
    tableView->setScrollEnabled(true);
    viewModel_->setActive(true);
    if (!goodsOfGroupController_ || goodsOfGroupController_->parent() != this) return;
    // A child on screen gets its disappearance first, and its viewDidDisappear clears its sector.
    if (goodsOfGroupController_->isOnScreen()) {
        goodsOfGroupController_->beginAppearanceTransition(false, false);
        goodsOfGroupController_->endAppearanceTransition();
    }
    goodsOfGroupController_->removeFromParent();
    goodsOfGroupController_->view()->removeFromSuperview();
}

GroupRankPagerViewController::GroupRankPagerViewController() {
    std::vector<ZTTab> tabs;
    // One list for each class tab entry; tab 0 is shown first.
    for (const auto& tab : StockConstants::groupRankTabs())
        tabs.push_back({GroupRankListViewController::initWithClassType(tab["rankClassType"].get<std::uint32_t>()),
                        localizedString(tab["rankClassName"].get<std::string>())});
    setTabs(std::move(tabs), 0);
}

void GroupRankPagerViewController::viewDidLoad() {
    ZTTabPagerViewController::viewDidLoad();
    configTitleViewForNavigationBar(*this, localizedString("板块排名"), "");
}

}  // namespace zt
