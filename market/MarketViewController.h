#pragma once
// The market tab ("大市"): a vertical scroll view whose head shows the four index tiles and whose
// lower part holds the market pager (news, hot spots, commentary). The screen refreshes the tiles
// on appearance, on pull-to-refresh and on a timer; hands the pull on to the pages
// ("refreshMarket") and ends it when the hot spots answer ("refreshEndMarket"); keeps the pager's
// tab strip pinned while the page scrolls; shows the menu button with the unread dot.

#include "market/InterfaceFileScreen.h"
#include "market/MarketTabPagerViewController.h"
#include "market/MarketViewModel.h"
#include "market/RefreshTimer.h"
#include "market/StockIndexCellView.h"
#include "screens/RefreshControl.h"
#include "screens/ScrollView.h"
#include "ui/BaseScreens.h"
#include "views/ImageView.h"

namespace zt {

inline constexpr const char* kBadgeNotification = "BadgeNotification";

class MarketViewController : public InterfaceFileScreen<MarketViewController, BaseViewController>,
                             public MarketTabPagerViewControllerDelegate,
                             public ScrollViewDelegate {
public:
    ~MarketViewController() override;

    // Outlets, set by the interface file "MarketMain".
    std::shared_ptr<View> headView, tabContainerView;
    std::shared_ptr<ScrollView> parentScrollView;
    std::vector<std::shared_ptr<StockIndexCellView>> indexCellViews;

    // Run once the interface file has made the screen: sets the tab item.
    void awakeFromNib();

    // Head height and margin for the current screen class.
    static double headHeight();
    static double headMargin();

    const std::shared_ptr<MarketViewModel>& marketViewModel() const { return viewModel_; }
    const std::shared_ptr<MarketTabPagerViewController>& marketTabPagerViewcontroller() const { return pager_; }
    const std::shared_ptr<View>& leftBarItem() const { return leftBarItem_; }
    RefreshHeader* refreshHeader() const { return refreshHeader_.get(); }
    const RefreshTimer& timer() const { return timer_; }

    // Asks for the tiles' quotes; with `silent` an error shows no toast.
    void requestIndexDynamicStockData(bool silent);
    void setupTimer();
    void setupIndexInfos();
    // The action of the tiles' tap recognisers: the detail pager over the indices at the tile.
    void onIndexStockTapped(const View& tile);
    void onMenuBtnPressed();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void scrollViewDidScroll(ScrollView& scrollView) override;
    void tabPagerViewControllerDidTransitionToTabAtIndex(MarketTabPagerViewController&, long index) override;

private:
    void setupBarItems();
    void addRefreshHeader();
    void addKVOObservers();
    void didNeedResetTimerInterval();
    void updateContentHeight();
    void showBadgeDot(bool shown);

    std::shared_ptr<MarketViewModel> viewModel_;
    std::shared_ptr<MarketTabPagerViewController> pager_;
    std::shared_ptr<View> leftBarItem_;
    std::shared_ptr<RefreshHeader> refreshHeader_;
    RefreshTimer timer_;
    std::vector<std::uint64_t> observers_;
    std::vector<DisposablePtr> subscriptions_;
    DisposablePtr tileRequest_;
};

}  // namespace zt
