#pragma once
// Swipes from one portfolio's detail page to the next of the list that opened it, in a circle:
// after the last comes the first. The navigation title follows the page shown.

#include "community/CombineBean.h"
#include "screens/PageViewController.h"

#include <cstdint>
#include <vector>

namespace zt {

class CorvessaCombineDetailViewController;

class CorvessaCombineDetailPageViewController : public PageViewController,
                                                public PageViewControllerDataSource,
                                                public PageViewControllerDelegate {
public:
    // Over `groupIds` (in list order), showing the one at `currentIndex`.
    static std::shared_ptr<CorvessaCombineDetailPageViewController> initWithCombineGroupIDViewModels(
        std::vector<std::uint32_t> groupIds, long currentIndex);

    const std::vector<std::uint32_t>& groupItems() const { return groupItems_; }
    // The cached bean of the entry at `index`, wrapped into the list (below 0 the last, past the
    // end the first); none when the cache lacks it.
    CombineBeanPtr getGroupIDAtIndex(long index) const;
    // A new detail page for the entry at `index` (wrapped likewise).
    std::shared_ptr<CorvessaCombineDetailViewController> controllerAtIndex(long index) const;
    // The detail page on screen.
    std::shared_ptr<CorvessaCombineDetailViewController> currentPage() const;
    // The title view: the name over "<creator> 创建于 yyyy.MM.dd".
    void updateTitle(const CombineBeanPtr& bean);

    ViewControllerPtr viewControllerBefore(PageViewController&, ViewController& page) override;
    ViewControllerPtr viewControllerAfter(PageViewController&, ViewController& page) override;
    void didFinishAnimating(PageViewController&, bool finished, const std::vector<ViewControllerPtr>& previous,
                            bool completed) override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    long positionOf(const ViewController& page) const;
    std::vector<std::uint32_t> groupItems_;
    // The container it was shown in: a pop takes the pager out of it before it disappears.
    std::weak_ptr<ViewController> navigation_;
};

// "2015-12-31 ..." as "2015.12.31"; "" when the first ten characters are not a day.
std::string combineCreationDay(const std::string& createTime);

}  // namespace zt
