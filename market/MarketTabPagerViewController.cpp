/*
 * Builds the market pager's three pages and keeps one observable, the selected page's content
 * size. Each page's scroll view is disabled and watched, and only changes from the selected page
 * are passed on. A transition republishes the new page's size. The watches are set up in
 * viewDidLoad and disposed when the pager is destroyed.
 */
#include "MarketTabPagerViewController.h"

#include "market/news/MarketNewsViewController.h"

#include "foundation/StringTable.h"
#include "screens/InterfaceFiles.h"
#include "signals/PropertySignals.h"
#include "ui/BaseScreens.h"

namespace zt {

// The hot-spots page is entry 1 of getTabArray.
MarketTabPagerViewController::MarketTabPagerViewController() { setTabs(getTabArray(), 1); }

MarketTabPagerViewController::~MarketTabPagerViewController() {
    for (auto& observation : observations_) observation->dispose();
}

std::vector<ZTTab> MarketTabPagerViewController::getTabArray() {
    return {
        {InterfaceFiles::instantiate("MarketMain", "MarketNewsViewController"), localizedString("市场资讯")},
        {InterfaceFiles::instantiate("MarketMain", "MarketFocusViewController"), localizedString("行情热点")},
        {InterfaceFiles::instantiate("MarketMain", "MarketExplainViewController"), localizedString("实盘解说")},
    };
}

void MarketTabPagerViewController::viewDidLoad() {
    ZTTabPagerViewController::viewDidLoad();
    setDelegate(this);
    addObservers();
}

void MarketTabPagerViewController::addObservers() {
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    const auto& pages = tabs();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        ScrollView* scroll = pages[i].viewController->scrollingView();
        if (!scroll) continue;
        scroll->setScrollEnabled(false);
        const long index = static_cast<long>(i);
        observations_.push_back(observeValues(scroll->contentSizeProperty()).subscribe([weakSelf, index](const Size& size) {
            auto self = std::static_pointer_cast<MarketTabPagerViewController>(weakSelf.lock());
            // A size change of an unselected page is dropped, so the published size always belongs
            // to the visible page.
            if (self && self->selectedIndex() == index) self->contentSize_.set(size);
        }));
    }
}

void MarketTabPagerViewController::tabPagerDidTransitionToTabAtIndex(QVTabPagerViewController&, long index) {
    if (auto delegate = delegate_.lock()) delegate->tabPagerViewControllerDidTransitionToTabAtIndex(*this, index);
    // The delegate hears every transition; an out-of-range index only skips the pager's own
    // update.
    if (index < 0 || index >= static_cast<long>(tabs().size())) return;
    auto& page = *tabs()[static_cast<std::size_t>(index)].viewController;
    // The news page refreshes each time it is selected.
    if (auto* news = dynamic_cast<MarketNewsViewController*>(&page)) news->updateMarketNews();
    // A page without a scroll view reports its view's frame size instead.
    if (ScrollView* scroll = page.scrollingView()) contentSize_.set(scroll->contentSize());
    else contentSize_.set(page.view()->frame().size);
}

}  // namespace zt
