/*
 * Pages through a list of securities one detail page at a time, wrapping from the last back to the
 * first and from the first to the last. Pages are built on demand by controllerAtIndex for every
 * swipe. Each page records its wrapped index in pagerIndex_, so its neighbours are worked out from
 * the page itself and not from the security it shows. didFinishAnimating then updates curIndex_
 * and the title. The chart tab is one file-wide value shared by every pager: each new page opens
 * on it, and it goes back to 0 when a pager disappears.
 */
#include "GoodsDetailPageViewController.h"

#include "screens/NavigationController.h"

#include <algorithm>

namespace zt {

namespace {
// getType sets this value only when it is given one, and always returns it; viewDidDisappear
// resets it with getType(0).
long chartTab = 0;  // main thread only
}

// Registers this pager as the factory that opens a list of securities, starting at the given
// index.
void GoodsDetailPageViewController::installFactory() {
    setGoodsDetailFactory([](const std::vector<GoodsModelPtr>& goods, long currentIndex) -> ViewControllerPtr {
        return initWithNewsBeanViewModels(goods, currentIndex);
    });
}

long GoodsDetailPageViewController::getType(std::optional<long> type) {
    if (type) chartTab = *type;
    return chartTab;
}

std::shared_ptr<GoodsDetailPageViewController> GoodsDetailPageViewController::initWithNewsBeanViewModels(
    std::vector<GoodsModelPtr> goods, long currentIndex) {
    // Null entries are dropped first, so an empty or all-null list gives no pager. The first page
    // is built now, and its index is wrapped the same way controllerAtIndex wraps it.
    goods.erase(std::remove(goods.begin(), goods.end(), nullptr), goods.end());
    if (goods.empty()) return nullptr;
    auto pager = std::make_shared<GoodsDetailPageViewController>();
    pager->goodsModels_ = std::move(goods);
    pager->initialPage_ = pager->controllerAtIndex(currentIndex, true);
    pager->curIndex_ = pager->wrapped(currentIndex);
    return pager;
}

// Wraps by one step only, which is all the neighbour lookups ask for. With 5 securities, -1 gives
// 4, 5 gives 0, and 2 stays 2.
long GoodsDetailPageViewController::wrapped(long index) const {
    const long count = static_cast<long>(goodsModels_.size());
    if (index < 0) return count - 1;
    if (index >= count) return 0;
    return index;
}

GoodsModelPtr GoodsDetailPageViewController::getGoodsModelAtIndex(long index) const {
    if (goodsModels_.empty()) return nullptr;
    return goodsModels_[static_cast<std::size_t>(wrapped(index))];
}

// Viewed ids keep the newest first, each id once. Only the centre page gets the remembered news
// type; neighbours built for a swipe open on type 0.
GoodsDetailDataViewControllerPtr GoodsDetailPageViewController::controllerAtIndex(long index, bool isCenter) {
    auto goods = getGoodsModelAtIndex(index);
    const Value id = goods->goodsId();
    if (std::find(viewedGoodsIds_.begin(), viewedGoodsIds_.end(), id) == viewedGoodsIds_.end())
        viewedGoodsIds_.insert(viewedGoodsIds_.begin(), id);
    auto page = GoodsDetailDataViewController::initWithNewsBeans(goods, getType(), isCenter ? newsType_ : 0);
    // The page keeps its place in the list: a list may hold one security twice.
    page->pagerIndex_ = wrapped(index);
    return page;
}

void GoodsDetailPageViewController::setupInitialViewController(long index) {
    setViewControllers({controllerAtIndex(index, true)}, PageDirection::Forward, false);
}

GoodsDetailDataViewControllerPtr GoodsDetailPageViewController::currentPage() const {
    auto pages = viewControllers();
    return pages.empty() ? nullptr : std::dynamic_pointer_cast<GoodsDetailDataViewController>(pages.front());
}

void GoodsDetailPageViewController::updateTitle(const GoodsModelPtr& goods) {
    if (!goods) return;
    configTitleViewForNavigationBar(*this, goods->goodsName().value_or(""), goods->getGoodsCodeString());
}

void GoodsDetailPageViewController::onClosePressed() {
    if (presentingViewController()) dismiss(true);
}

void GoodsDetailPageViewController::viewDidLoad() {
    PageViewController::viewDidLoad();
    auto self = std::static_pointer_cast<GoodsDetailPageViewController>(shared_from_this());
    setDataSource(std::static_pointer_cast<PageViewControllerDataSource>(self));
    setDelegate(std::static_pointer_cast<PageViewControllerDelegate>(self));
    if (auto* navigation = getNavigationController(*this)) navigation->navigationBar().setTranslucent(false);
    addSearchOnNavigationBar(*this);
    // The page built at creation is used once and moved out, so a later load builds a fresh page
    // from curIndex_.
    auto first = initialPage_ ? std::move(initialPage_) : controllerAtIndex(curIndex_, true);
    setViewControllers({first}, PageDirection::Forward, false);
}

void GoodsDetailPageViewController::viewDidDisappear(bool animated) {
    PageViewController::viewDidDisappear(animated);
    // Keeps the shown page's news type for the next centre page before the chart tab is reset.
    if (auto page = currentPage()) newsType_ = page->newsType();
    getType(0);
    if (didDisappear_) didDisappear_();
}

// A page that is not a detail page has no neighbour, which ends paging in that direction.
ViewControllerPtr GoodsDetailPageViewController::neighbour(ViewController& page, long step) {
    auto* detail = dynamic_cast<GoodsDetailDataViewController*>(&page);
    if (!detail) return nullptr;
    return controllerAtIndex(detail->pagerIndex_ + step, false);
}

ViewControllerPtr GoodsDetailPageViewController::viewControllerBefore(PageViewController&, ViewController& page) {
    return neighbour(page, -1);
}

ViewControllerPtr GoodsDetailPageViewController::viewControllerAfter(PageViewController&, ViewController& page) {
    return neighbour(page, 1);
}

void GoodsDetailPageViewController::didFinishAnimating(PageViewController&, bool, const std::vector<ViewControllerPtr>&, bool) {
    auto page = currentPage();
    if (!page) return;
    updateTitle(page->model());
    curIndex_ = page->pagerIndex_;
}

}  // namespace zt
