/*
 * Builds the stock ranking pages and their container. The pager's constructor makes one list
 * screen for each entry of the board tab table. Each screen gets its own view model for that
 * entry's group type and the shared direction, and its tab is titled from the entry's localized
 * name. Each list screen binds an array data source of goods cells to its view model's rows
 * through showRankRows. It shows errors as toasts and runs a sort load every time it appears.
 */
#include "GoodsRankPagerViewController.h"

#include "foundation/StringTable.h"
#include "market/GoodsCellView.h"
#include "market/RankCellNames.h"
#include "market/RankListSupport.h"
#include "services/StockConstants.h"
#include "signals/PropertySignals.h"
#include "ui/ColorCustom.h"
#include "ui/ScreenClass.h"
#include "ui/ViewControllerUtility.h"
#include "ui/ViewUtility.h"

namespace zt {

std::shared_ptr<GoodsRankListViewController> GoodsRankListViewController::initWithGroupType(std::uint32_t groupType, bool isDescend) {
    auto screen = initFromNib<GoodsRankListViewController>();
    // The view model exists before the view loads, so viewDidLoad can read its direction.
    screen->viewModel_ = GoodsRankListViewModel::initWithGroupType(groupType, isDescend);
    return screen;
}

void GoodsRankListViewController::viewDidLoad() {
    setViewModel(viewModel_);
    auto self = std::static_pointer_cast<GoodsRankListViewController>(shared_from_this());

    sortHelper_ = makeRankSortHelper(std::weak_ptr<SortHelperDelegate>(self));
    for (const auto& label : sortLabels) {
        const bool percent = label->tag() == QuoteField::kZDF;
        if (percent) label->setTag(QuoteField::kZDF);
        // The change-percent label is flagged as a percent column, and it passes true in the third
        // argument only for an ascending list. Every other label passes false for both.
        sortHelper_->addSortItem(label, percent, percent && !viewModel_->isDescend());
    }

    styleRankTable(*tableView);
    tableView->registerCell(kGoodsTableCell, [](const std::string& id) { return std::make_shared<GoodsTableViewCell>(id); });
    // The cast guards against a cell of another type, which is left unconfigured.
    arrayDataSource_ = std::make_shared<ArrayDataSource<GoodsModelPtr>>(kGoodsTableCell, [](TableViewCell& cell, const GoodsModelPtr& stock) {
        if (auto* row = dynamic_cast<GoodsTableViewCell*>(&cell)) row->goodsCellView()->configWithGoodsModel(stock);
    });
    arrayDataSource_->setIdentityBlock(goodsIdentity);
    tableView->setDataSource(arrayDataSource_);
    tableView->setTableDelegate(std::weak_ptr<TableViewDelegate>(self));

    subscriptions_.push_back(toastRankErrors(*viewModel_));
    subscriptions_.push_back(showRankRows(*viewModel_, arrayDataSource_, tableView));
}

void GoodsRankListViewController::viewDidAppear(bool animated) {
    BaseViewController::viewDidAppear(animated);
    viewModel_->sortCommand().execute(RankLoad::Sort);
}

void GoodsRankListViewController::didSelectRow(TableView&, IndexPath path) {
    const auto& items = arrayDataSource_->items();
    // The tapped row indexes the data source's items directly, because these pages have no header
    // row.
    if (!items.empty()) showGoodsDetail(*this, items, path.row);
}

void GoodsRankListViewController::doSortTitle(std::int64_t tag, std::int64_t sortType) {
    sortRankBy(*viewModel_, tag, sortType);
}

GoodsRankPagerViewController::GoodsRankPagerViewController(bool isDescend) : isDescend_(isDescend) {
    std::vector<ZTTab> tabs;
    for (const auto& tab : StockConstants::goodsRankTabs())
        tabs.push_back({GoodsRankListViewController::initWithGroupType(tab["rankGroupType"].get<std::uint32_t>(), isDescend),
                        localizedString(tab["rankGroupName"].get<std::string>())});
    // Tab 0 is shown first.
    setTabs(std::move(tabs), 0);
}

void GoodsRankPagerViewController::viewDidLoad() {
    ZTTabPagerViewController::viewDidLoad();
    configTitleViewForNavigationBar(*this, localizedString("个股排名"), "");
}

}  // namespace zt
