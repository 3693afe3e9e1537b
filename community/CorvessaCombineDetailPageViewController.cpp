/*
 * Builds a pager over a list of portfolio group ids and hands out detail pages on demand. The data
 * source methods find the shown page's position in groupItems_ by its bean's group id, then ask
 * controllerAtIndex for the neighbour, wrapping past either end. Each page is a fresh detail
 * controller from the storyboard, fed the cached bean or a new one added to the cache. The title
 * is rebuilt from the current page's bean when the pager appears and after a finished swipe. On
 * leaving, unless the current page reports isDetail, the navigation bar gets its default tint and
 * hairline back.
 */
#include "CorvessaCombineDetailPageViewController.h"

#include "community/BuyCombineDataManager.h"
#include "community/CorvessaCombineDetailViewController.h"
#include "foundation/StringTable.h"
#include "screens/NavigationController.h"
#include "services/TextFormat.h"
#include "ui/ColorCustom.h"
#include "ui/DateUtility.h"
#include "ui/StoryboardZentar.h"
#include "ui/ViewControllerUtility.h"

namespace zt {

// Only the first ten characters are parsed, e.g. "2015-12-31" of "2015-12-31 10:00:00"; substr
// takes a shorter string whole, and anything that does not parse as a day gives an empty string.
std::string combineCreationDay(const std::string& createTime) {
    auto day = dateFromDayString(std::string_view(createTime).substr(0, 10));
    return day ? stringFromDate(*day, dayFormatString3()) : std::string();
}

// The ids are moved in before the first page is made because controllerAtIndex reads groupItems_;
// with an empty list no page is set, and an index outside the list wraps as in controllerAtIndex.
std::shared_ptr<CorvessaCombineDetailPageViewController> CorvessaCombineDetailPageViewController::initWithCombineGroupIDViewModels(
    std::vector<std::uint32_t> groupIds, long currentIndex) {
    auto pager = std::make_shared<CorvessaCombineDetailPageViewController>();
    pager->groupItems_ = std::move(groupIds);
    if (auto page = pager->controllerAtIndex(currentIndex)) pager->setViewControllers({page}, PageDirection::Forward, false);
    return pager;
}

CombineBeanPtr CorvessaCombineDetailPageViewController::getGroupIDAtIndex(long index) const {
    if (groupItems_.empty()) return nullptr;
    const long n = static_cast<long>(groupItems_.size());
    // Wraps by one step only: -1 gives the last entry and n gives the first, which is all the data
    // source's ±1 steps produce; for n = 3, index 3 reads entry 0.
    if (index < 0) index = n - 1;
    else if (index >= n) index = 0;
    return BuyCombineDataManager::sharedBuyCombineDataManager().combineBeanWithGroupId(groupItems_[static_cast<std::size_t>(index)]);
}

std::shared_ptr<CorvessaCombineDetailViewController> CorvessaCombineDetailPageViewController::controllerAtIndex(long index) const {
    if (groupItems_.empty()) return nullptr;
    auto bean = getGroupIDAtIndex(index);
    if (!bean) {
        // A portfolio the cache has not seen still gets its page: a bean of its id alone, kept in
        // the cache, which the detail reply fills.
        const long n = static_cast<long>(groupItems_.size());
        // The same wrap as getGroupIDAtIndex, repeated here because that call returned no bean to
        // take the id from.
        const long wrapped = index < 0 ? n - 1 : index >= n ? 0 : index;
        bean = std::make_shared<CombineBean>();
        bean->setGroupId(groupItems_[static_cast<std::size_t>(wrapped)]);
        // The cache's returned bean is kept rather than the new one, so the page holds whatever
        // the cache has for this id.
        bean = BuyCombineDataManager::sharedBuyCombineDataManager().addCombineBean(bean);
    }
    // A new page is instantiated on every request; none are reused between swipes.
    auto page = std::dynamic_pointer_cast<CorvessaCombineDetailViewController>(
        zentarStoryboardWithName("CorvessaMain").instantiateViewController("CorvessaCombineDetailViewController"));
    if (!page) return nullptr;
    page->initWithCombineBean(bean);
    return page;
}

std::shared_ptr<CorvessaCombineDetailViewController> CorvessaCombineDetailPageViewController::currentPage() const {
    auto pages = viewControllers();
    return pages.empty() ? nullptr : std::dynamic_pointer_cast<CorvessaCombineDetailViewController>(pages.front());
}

// Returns -1 for a page that is not a detail page, has no bean, or whose id is not in the list;
// its neighbours are then index -2, wrapped to the last, and 0, the first.
long CorvessaCombineDetailPageViewController::positionOf(const ViewController& page) const {
    const auto* detail = dynamic_cast<const CorvessaCombineDetailViewController*>(&page);
    if (!detail || !detail->combineBean()) return -1;
    const auto found = std::find(groupItems_.begin(), groupItems_.end(), detail->combineBean()->groupId());
    return found == groupItems_.end() ? -1 : static_cast<long>(found - groupItems_.begin());
}

ViewControllerPtr CorvessaCombineDetailPageViewController::viewControllerBefore(PageViewController&, ViewController& page) {
    return controllerAtIndex(positionOf(page) - 1);
}

ViewControllerPtr CorvessaCombineDetailPageViewController::viewControllerAfter(PageViewController&, ViewController& page) {
    return controllerAtIndex(positionOf(page) + 1);
}

void CorvessaCombineDetailPageViewController::didFinishAnimating(PageViewController&, bool finished,
                                                                 const std::vector<ViewControllerPtr>&, bool) {
    // Only a finished animation retitles; otherwise the title is left as it was.
    if (!finished) return;
    if (auto page = currentPage()) updateTitle(page->combineBean());
}

void CorvessaCombineDetailPageViewController::viewDidLoad() {
    PageViewController::viewDidLoad();
    if (auto* navigation = getNavigationController(*this)) navigation->navigationBar().setTranslucent(false);
    // The pager is its own data source and delegate, handed over as weak pointers;
    // shared_from_this needs the pager owned by a shared_ptr, as the factory makes it.
    auto self = std::static_pointer_cast<CorvessaCombineDetailPageViewController>(shared_from_this());
    setDataSource(std::weak_ptr<PageViewControllerDataSource>(self));
    setDelegate(std::weak_ptr<PageViewControllerDelegate>(self));
}

void CorvessaCombineDetailPageViewController::viewWillAppear(bool animated) {
    PageViewController::viewWillAppear(animated);
    if (auto* navigation = getNavigationController(*this)) {
        navigation->navigationBar().setTranslucent(false);
        navigation_ = navigation->weak_from_this();
    }
    if (auto page = currentPage()) updateTitle(page->combineBean());
}

void CorvessaCombineDetailPageViewController::viewWillDisappear(bool animated) {
    PageViewController::viewWillDisappear(animated);
    auto page = currentPage();
    // While the current detail page reports isDetail, the bar keeps the colours the page gave it.
    if (page && page->isDetail()) return;
    if (auto navigation = std::dynamic_pointer_cast<NavigationController>(navigation_.lock())) {
        navigation->navigationBar().setBarTintColor(barBgColor());
        navigation->navigationBar().setHairlineHidden(false);
    }
}

void CorvessaCombineDetailPageViewController::updateTitle(const CombineBeanPtr& bean) {
    if (!bean) return;
    // A missing creator or creation time puts empty text into the subtitle rather than dropping
    // it.
    const std::string subtitle = formatText(localizedString("%s 创建于 %s").c_str(), bean->creatorName().value_or("").c_str(),
                                            combineCreationDay(bean->createTime().value_or("")).c_str());
    configTitleViewForNavigationBar(*this, bean->groupName().value_or(""), subtitle, {T6Color(), T5Color()});
}

}  // namespace zt
