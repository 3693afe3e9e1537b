/*
 * Pairs a tab pager with one list screen per board. The pager only builds its tabs and sets its
 * title. Each GoodsRankListViewController owns its view model, array data source, sort helper and
 * subscriptions. It also acts as the table's delegate and the sort helper's delegate, while the
 * data source stays a separate object. The direction chosen for the pager is passed to every page
 * as it is built.
 */
#pragma once
// The stock ranking "个股排名": one page per board (上证, 深证, 中小板, 创业板), each the top 50 risers
// (descending) or fallers (ascending) by change percent.

#include "market/InterfaceFileScreen.h"
#include "market/RankListViewModels.h"
#include "market/SortHelper.h"
#include "ui/ArrayDataSource.h"
#include "ui/BaseScreens.h"
#include "ui/ZTTabPagerViewController.h"

namespace zt {

class GoodsRankListViewController : public InterfaceFileScreen<GoodsRankListViewController, BaseViewController>,
                                    public TableViewDelegate,
                                    public SortHelperDelegate {
public:
    // Creates the screen from its interface file, with a view model for `groupType`, before its
    // view loads.
    static std::shared_ptr<GoodsRankListViewController> initWithGroupType(std::uint32_t groupType, bool isDescend);

    // Outlets, set by the interface file.
    std::shared_ptr<TableView> tableView;
    std::vector<std::shared_ptr<Label>> sortLabels;

    const std::shared_ptr<GoodsRankListViewModel>& rankViewModel() const { return viewModel_; }
    const std::shared_ptr<ArrayDataSource<GoodsModelPtr>>& arrayDataSource() const { return arrayDataSource_; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void didSelectRow(TableView&, IndexPath path) override;
    void doSortTitle(std::int64_t tag, std::int64_t sortType) override;

private:
    // Set by initWithGroupType; viewDidLoad uses it without a null check.
    std::shared_ptr<GoodsRankListViewModel> viewModel_;
    std::shared_ptr<ArrayDataSource<GoodsModelPtr>> arrayDataSource_;
    std::shared_ptr<SortHelper> sortHelper_;
    std::vector<DisposablePtr> subscriptions_;
};

class GoodsRankPagerViewController : public ZTTabPagerViewController {
public:
    explicit GoodsRankPagerViewController(bool isDescend);
    // The direction given at construction, which every page was built with.
    bool isDescend() const { return isDescend_; }

protected:
    void viewDidLoad() override;

private:
    bool isDescend_;
};

}  // namespace zt
