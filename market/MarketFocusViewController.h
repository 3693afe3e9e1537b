#pragma once
// The hot-spots page of the market pager ("行情热点"): hot sectors in a three-column grid, then the
// leading and the falling stocks, each section under a header whose more button opens the ranking.
// It refreshes on appearance, on the market tab's pull ("refreshMarket") and on a timer, and tells
// the market tab when a pull has ended ("refreshEndMarket", after the reply or the error).

#include "market/InterfaceFileScreen.h"
#include "market/MarketFocusViewModel.h"
#include "market/RefreshTimer.h"
#include "services/StandardUserDefaultsManager.h"
#include "ui/BaseScreens.h"

namespace zt {

inline constexpr const char* kRefreshMarketNotification = "refreshMarket";
inline constexpr const char* kRefreshEndMarketNotification = "refreshEndMarket";

class MarketFocusViewController : public InterfaceFileScreen<MarketFocusViewController, BaseCollectionViewController>,
                                  public CollectionViewDataSource,
                                  public CollectionViewDelegate {
public:
    ~MarketFocusViewController() override;

    const std::shared_ptr<MarketFocusViewModel>& focusViewModel() const { return viewModel_; }
    // Subscribes to the view model's request; with `silent` an error shows no toast.
    void requestMarketFocus(bool silent);
    void setupTimer();
    void didNeedResetTimerInterval();
    // Opens the ranking of a section's more button.
    void pushMoreRankPageViewController(long section);
    const RefreshTimer& timer() const { return timer_; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // ---- data source
    int numberOfSections(CollectionView&) override;
    int numberOfItems(CollectionView&, int section) override;
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView&, IndexPath path) override;
    std::string identityForItem(CollectionView&, IndexPath path) override;
    std::shared_ptr<CollectionReusableView> viewForSupplementary(CollectionView&, SupplementaryKind kind, int section) override;
    // ---- delegate and layout
    bool shouldHighlightItem(CollectionView&, IndexPath path) override;
    void didSelectItem(CollectionView&, IndexPath path) override;
    std::optional<Size> sizeForItem(CollectionView&, FlowLayout&, IndexPath path) override;
    std::optional<EdgeInsets> insetForSection(CollectionView&, FlowLayout&, int section) override;
    std::optional<double> minimumLineSpacing(CollectionView&, FlowLayout&, int) override { return 0.0; }
    std::optional<double> minimumInteritemSpacing(CollectionView&, FlowLayout&, int) override { return 0.0; }
    std::optional<Size> referenceSizeForHeader(CollectionView&, FlowLayout&, int section) override;

private:
    std::shared_ptr<MarketFocusViewModel> viewModel_;
    RefreshTimer timer_;
    std::vector<std::uint64_t> observers_;
    DisposablePtr wifiObservation_, request_;
};

}  // namespace zt
