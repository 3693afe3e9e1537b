#pragma once
// The sector ranking "板块排名": one page per sector class (industry, concept, region), each a list
// the server sorts and delivers 50 sectors at a time. A row opens the detail pager over the page's
// sectors; its button lays the sector's stocks over the page.

#include "market/GoodsOfGroupRankListViewController.h"
#include "market/InterfaceFileScreen.h"
#include "market/RankListViewModels.h"
#include "market/SortHelper.h"
#include "signals/Disposable.h"
#include "ui/ArrayDataSource.h"
#include "ui/BaseScreens.h"
#include "ui/ZTTabPagerViewController.h"

namespace zt {

class GroupRankListViewController : public InterfaceFileScreen<GroupRankListViewController, BaseViewController>,
                                    public TableViewDelegate,
                                    public SortHelperDelegate {
public:
    // The page of a sector class, from its interface file.
    static std::shared_ptr<GroupRankListViewController> initWithClassType(std::uint32_t classType);

    // Outlets, set by the interface file.
    std::shared_ptr<TableView> tableView;
    std::shared_ptr<Label> sortLabel;

    const std::shared_ptr<GroupRankListViewModel>& rankViewModel() const { return viewModel_; }
    const std::shared_ptr<ArrayDataSource<GoodsModelPtr>>& arrayDataSource() const { return arrayDataSource_; }
    const std::shared_ptr<SortHelper>& sortHelper() const { return sortHelper_; }
    const std::shared_ptr<GoodsOfGroupRankListViewController>& goodsOfGroupController() const { return goodsOfGroupController_; }

    void showGoodsListForGroup(const GoodsModelPtr& group);
    void removeGoodsOfGroupRankListViewController();
    // The next page of sectors, once the last row shows; while a load of the list runs, nothing.
    void loadMoreData();
    // The subscriptions the page holds (its rows, its toasts, the page that loads).
    std::size_t heldSubscriptions() const { return subscriptions_.size() + (pageLoad_.get() ? 1 : 0); }

    ~GroupRankListViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void willDisplayCell(TableView&, TableViewCell&, IndexPath path) override;
    void didSelectRow(TableView&, IndexPath path) override;
    void doSortTitle(std::int64_t tag, std::int64_t sortType) override;

private:
    std::shared_ptr<GroupRankListViewModel> viewModel_;
    std::shared_ptr<ArrayDataSource<GoodsModelPtr>> arrayDataSource_;
    std::shared_ptr<SortHelper> sortHelper_;
    std::shared_ptr<GoodsOfGroupRankListViewController> goodsOfGroupController_;
    std::unique_ptr<Command<Unit, Unit>> backCommand_;
    std::vector<DisposablePtr> subscriptions_;
    // The load of the next page, ended with the page (or by the next one, once the view model's
    // load state lets it begin).
    SerialDisposable pageLoad_;
};

class GroupRankPagerViewController : public ZTTabPagerViewController {
public:
    GroupRankPagerViewController();

protected:
    void viewDidLoad() override;
};

}  // namespace zt
