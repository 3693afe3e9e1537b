/*
 * Walks the market tab's news and live commentary pages during the headless tour, taking pictures
 * through shoot. tourNews selects the market tab and switches pages as a tab-strip tap would. It
 * opens the first news article and closes it again, and tourNewsEnd grows the list with the foot's
 * load-more button and shoots its end. The live commentary page is shown next, and the pager is
 * left on its middle page. Each wait has a time limit, so a slow reply yields a picture of what is
 * there; a missing screen is reported with noteTourSetback and that part is skipped.
 */
#include "NewsTour.h"

#include "MarketTabScreens.h"
#include "TourPictures.h"
#include "TourSettle.h"
#include "market/news/MarketExplainViewController.h"
#include "market/news/MarketNewsViewController.h"
#include "market/news/NewsDetailViewController.h"
#include "screens/NavigationController.h"
#include "screens/ScrollView.h"
#include "screens/TouchSynthesizer.h"
#include "ui/ViewControllerUtility.h"
#include "views/Button.h"
#include "views/Window.h"
#include "web/LiteHtmlWebView.h"

#include <algorithm>

namespace zt {

namespace {


void pause() { settleScreens(); }

// The first button under `view` titled `title`.
Button* findButton(View& view, const std::string& title) {
    // Depth-first, the view before its subviews. A hidden button is passed over, but its subviews
    // are still searched.
    if (auto* button = dynamic_cast<Button*>(&view); button && !button->isHidden() && button->titleForState(ControlState::Normal) == title)
        return button;
    for (auto& sub : view.subviews())
        if (auto* found = findButton(*sub, title)) return found;
    return nullptr;
}

// Flicks the market tab up until its foot is in view.
void flickToTheFoot(TouchSynthesizer& finger, ScrollView& scroll, const Size& window) {
    // At most 60 flicks, each from 80% to 30% of the window's height. The loop stops once the
    // offset is within half a point of the maximum.
    for (int i = 0; i < 60 && scroll.contentOffset().y < scroll.maximumContentOffset().y - 0.5; ++i) {
        finger.flick({window.width / 2, window.height * 0.8}, {window.width / 2, window.height * 0.3});
        finger.settle();
    }
}

// The news list grown to its last rows by the foot's "点击加载更多", then shown at its end.
void tourNewsEnd(MarketViewController& market, MarketNewsViewController& news, const std::function<bool(const std::string&)>& shoot) {
    auto* window = market.view()->window();
    if (!window || !market.parentScrollView) return noteTourSetback("the market tab scrolls in no window");
    TouchSynthesizer finger(*window);
    auto& scroll = *market.parentScrollView;
    const Size size = window->bounds().size;
    // At most 10 rounds, ending once the list holds 99 items or more.
    for (int round = 0; round < 10 && news.newsViewModel()->items().size() < 99; ++round) {
        const auto before = news.newsViewModel()->items().size();
        flickToTheFoot(finger, scroll, size);
        Button* more = findButton(*news.tableView(), "点击加载更多");
        // With no such button on screen the list cannot grow any further.
        if (!more) break;
        finger.tap(*more);
        // Waits at most 5 seconds for more items; after a timeout the next round flicks and taps
        // again.
        waitUntil([&] { return news.newsViewModel()->items().size() > before; }, std::chrono::seconds(5));
        pauseOrSettle(std::chrono::milliseconds(300));
    }
    flickToTheFoot(finger, scroll, size);
    pauseOrSettle(std::chrono::milliseconds(300));
    shoot("market-news-end");
    // The offset is reset without animation, so later pictures of the tab start at its top.
    scroll.setContentOffset({0, 0}, false);
}

}  // namespace

void tourNews(AppDelegate& delegate, const std::function<bool(const std::string&)>& shoot) {
    auto screens = marketTabScreens(delegate);
    if (!screens) return noteTourSetback("the market tab is not there");
    delegate.mainViewController()->setSelectedIndex(screens->tabIndex);
    auto& market = screens->market;
    pause();
    auto& pager = *market->marketTabPagerViewcontroller();
    const auto& pages = pager.tabs();
    // The news page must sit at index 0 and the commentary at index 2.
    if (pages.size() < 3) return noteTourSetback("the market tab has fewer than three pages");
    auto news = std::dynamic_pointer_cast<MarketNewsViewController>(pages[0].viewController);
    auto explain = std::dynamic_pointer_cast<MarketExplainViewController>(pages[2].viewController);
    if (!news || !explain) return noteTourSetback("the market tab's pages are not the news and the live commentary");

    // As a tap on the tab strip does, so the pager hears of the change.
    auto select = [&](long page) {
        // Both calls are needed: the first tells the pager of the change, the second moves the
        // strip's marker.
        pager.tabScrollViewDidSelectTabAtIndex(*pager.header(), page);
        pager.selectTabbarIndex(page);  // the strip's marker too
    };
    select(0);
    waitUntil([&] { return !news->newsViewModel()->items().empty(); }, std::chrono::seconds(5));
    pause();
    // The first row opens the viewer; its close button brings the list back with that row grey.
    const auto items = news->newsViewModel()->items();
    // The first non-null item; its index in the list is used as its row in section 0.
    const auto withBody = std::find_if(items.begin(), items.end(), [](const NewsModelPtr& item) { return item != nullptr; });
    if (withBody != items.end()) {
        news->didSelectRow(*news->tableView(), {0, static_cast<int>(withBody - items.begin())});
        pause();
        auto* navigation = getNavigationController(*news);
        auto* viewer = navigation ? dynamic_cast<NewsDetailPageViewController*>(navigation->topViewController()) : nullptr;
        auto* page = viewer && !viewer->viewControllers().empty() ? dynamic_cast<NewsDetailViewController*>(viewer->viewControllers().front().get()) : nullptr;
        if (viewer && page) {
            // Shot once the body is in (the blank page comes first), with its pictures.
            waitUntil([&] { return page->loadCount() > 1; }, std::chrono::seconds(5));
            if (auto* web = dynamic_cast<LiteHtmlWebView*>(page->webView.get())) {
                waitUntil([&] {
                    const auto pictures = web->pictures();
                    return std::none_of(pictures.begin(), pictures.end(),
                                        [](const auto& p) { return p.state == LiteHtmlWebView::PictureState::Loading; });
                }, std::chrono::seconds(5));
            }
            pause();
            shoot("article");
            // The close button's own action, as a tap would send it.
            viewer->closeButton()->sendActions(ControlEvent::TouchUpInside);
            pause();
        } else {
            noteTourSetback("the news row opened no article viewer");
        }
    } else {
        noteTourSetback("the news list did not load");
    }
    // Shot after the viewer is closed, so the opened row shows as read.
    shoot("market-news");
    tourNewsEnd(*market, *news, shoot);

    select(2);
    waitUntil([&] { return !explain->explainViewModel()->items().empty(); }, std::chrono::seconds(5));
    pause();
    shoot("live-commentary");
    // Leaves the pager on its middle page.
    select(1);
    pause();
}

}  // namespace zt
