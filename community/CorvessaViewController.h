#pragma once
// The community tab: portfolios ranked by the chosen tab, under the header of top-portfolio cards
// and the sort bar, loading page by page at the bottom. A row or a card opens the detail pager
// over the list it belongs to.

#include "community/BuyCombineHeaderView.h"
#include "community/CorvessaViewModel.h"
#include "screens/RefreshControl.h"
#include "signals/Disposable.h"
#include "ui/BaseScreens.h"

namespace zt {

class CorvessaViewController : public BaseTableViewController,
                               public TableViewDelegate,
                               public BuyCombineHeaderViewDelegate {
public:
    // Run once the interface file has made the screen: sets the tab item.
    void awakeFromNib();

    const CorvessaViewModelPtr& corvessaViewModel() const { return viewModel_; }
    const std::shared_ptr<BuyCombineHeaderView>& buyHeaderView() const { return buyHeaderView_; }
    const std::shared_ptr<LoadMoreFooter>& loadMoreFooter() const { return footer_; }
    bool isChangeUser() const { return isChangeUser_; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void setupTableViewHeader();
    void setupTableView();
    void addRefreshFooter();
    // The community's load-more footer under a table: its three texts in S7Font and T2Color.
    static std::shared_ptr<LoadMoreFooter> installLoadMoreFooter(ScrollView& table, std::function<void()> action);
    // The header's height for a screen `width` points wide.
    static double headerHeight(double width);

    void didSelectRow(TableView&, IndexPath path) override;
    std::optional<double> heightForRow(TableView&, IndexPath) override;
    std::shared_ptr<View> viewForFooter(TableView& table, int section) override;
    std::optional<double> heightForFooter(TableView& table, int section) override;
    void tapView(std::int64_t groupId) override;

private:
    // Opens the detail pager over `ids` at `index`.
    void showDetail(const std::vector<std::uint32_t>& ids, long index);
    bool hasRows() const;

    CorvessaViewModelPtr viewModel_;
    std::shared_ptr<BuyCombineHeaderView> buyHeaderView_;
    std::shared_ptr<LoadMoreFooter> footer_;
    bool isChangeUser_ = false;
    std::vector<DisposablePtr> subscriptions_;
};

}  // namespace zt
