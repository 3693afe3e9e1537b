#pragma once
// The three-page pager in the lower part of the market tab: "市场资讯", "行情热点" (shown first) and
// "实盘解说". The pages do not scroll themselves: the market tab's scroll view scrolls them, and the
// pager reports the selected page's content size so that the tab can size its content.

#include "foundation/Observable.h"
#include "signals/Disposable.h"
#include "ui/ZTTabPagerViewController.h"

namespace zt {

class MarketTabPagerViewController;

class MarketTabPagerViewControllerDelegate {
public:
    virtual ~MarketTabPagerViewControllerDelegate() = default;
    virtual void tabPagerViewControllerDidTransitionToTabAtIndex(MarketTabPagerViewController&, long) {}
};

class MarketTabPagerViewController : public ZTTabPagerViewController, public QVTabPagerDelegate {
public:
    // The pages from the interface file "MarketMain", the hot spots selected.
    MarketTabPagerViewController();
    ~MarketTabPagerViewController() override;

    static std::vector<ZTTab> getTabArray();

    void setTabPageViewControllerDelegate(std::weak_ptr<MarketTabPagerViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    // The selected page's content size.
    Size contentSize() const { return contentSize_.value(); }
    const Observable<Size>& contentSizeProperty() const { return contentSize_; }

    void tabPagerDidTransitionToTabAtIndex(QVTabPagerViewController&, long index) override;

protected:
    void viewDidLoad() override;

private:
    void addObservers();

    std::weak_ptr<MarketTabPagerViewControllerDelegate> delegate_;
    Observable<Size> contentSize_{Size{}};
    std::vector<DisposablePtr> observations_;
};

}  // namespace zt
