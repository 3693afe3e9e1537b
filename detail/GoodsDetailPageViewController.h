#pragma once
// The swipe pager over the detail pages of a list of securities, starting at the one tapped and
// wrapping at both ends. It records which securities were viewed, keeps the navigation title in
// step with the page shown, and holds the chart tab as one value shared by every detail page, so
// that swiping keeps the chart period chosen; the value returns to the minute tab whenever a pager
// disappears.

#include "detail/GoodsDetailDataViewController.h"
#include "screens/PageViewController.h"
#include "ui/ViewControllerUtility.h"

#include <functional>
#include <optional>
#include <vector>

namespace zt {

class GoodsDetailPageViewController : public PageViewController,
                                      public PageViewControllerDataSource,
                                      public PageViewControllerDelegate,
                                      public GoodsDetailPage {
public:
    // Makes every list of securities open this pager (showGoodsDetail).
    static void installFactory();

    // Null for an empty list. The index wraps: below 0 the last security, at or beyond the count
    // the first.
    static std::shared_ptr<GoodsDetailPageViewController> initWithNewsBeanViewModels(std::vector<GoodsModelPtr> goods,
                                                                                     long currentIndex);

    // The chart tab of every detail page: 0 minute, 1 day, 2 week, 3 month, 4/5/6 the 60-, 30- and
    // 15-minute periods. With a value, stores it; returns the value held. Main thread.
    static long getType(std::optional<long> type = std::nullopt);

    GoodsModelPtr getGoodsModelAtIndex(long index) const;
    // A new page for the security at the (wrapped) index; the centre page takes the pager's
    // information tab, every other page the news tab.
    GoodsDetailDataViewControllerPtr controllerAtIndex(long index, bool isCenter);
    void setupInitialViewController(long index);
    void updateTitle(const GoodsModelPtr& goods);
    void onClosePressed();

    const std::vector<GoodsModelPtr>& goodsModels() const { return goodsModels_; }
    long curIndex() const { return curIndex_; }
    void setCurIndex(long index) { curIndex_ = index; }
    long newsType() const { return newsType_; }
    void setNewsType(long type) { newsType_ = type; }
    // The page on screen.
    GoodsDetailDataViewControllerPtr currentPage() const;

    // GoodsDetailPage
    ValueArray viewedGoodsIds() const override { return viewedGoodsIds_; }
    void setViewedGoodsIds(ValueArray ids) { viewedGoodsIds_ = std::move(ids); }
    void setViewDidDisappearHandler(std::function<void()> handler) override { didDisappear_ = std::move(handler); }

    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;

    // PageViewControllerDataSource / Delegate
    ViewControllerPtr viewControllerBefore(PageViewController&, ViewController& page) override;
    ViewControllerPtr viewControllerAfter(PageViewController&, ViewController& page) override;
    void didFinishAnimating(PageViewController&, bool finished, const std::vector<ViewControllerPtr>& previous,
                            bool completed) override;

private:
    long wrapped(long index) const;
    ViewControllerPtr neighbour(ViewController& page, long step);

    std::vector<GoodsModelPtr> goodsModels_;
    long curIndex_ = 0, newsType_ = 0;
    ValueArray viewedGoodsIds_;
    GoodsDetailDataViewControllerPtr initialPage_;
    std::function<void()> didDisappear_;
};

}  // namespace zt
