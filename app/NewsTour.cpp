#include "NewsTour.h"

#include "MarketTabScreens.h"
#include "TourSettle.h"
#include "foundation/MainLoop.h"
#include "market/news/MarketExplainViewController.h"
#include "market/news/MarketNewsViewController.h"
#include "market/news/NewsDetailViewController.h"
#include "screens/NavigationController.h"
#include "ui/ViewControllerUtility.h"

#include <algorithm>

namespace zt {

namespace {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    return MainLoop::shared().runUntil(condition, timeout);
}

void pause() { settleScreens(); }

}  // namespace

void tourNews(AppDelegate& delegate, const std::function<bool(const std::string&)>& shoot) {
    auto screens = marketTabScreens(delegate);
    if (!screens) return;
    delegate.mainViewController()->setSelectedIndex(screens->tabIndex);
    auto& market = screens->market;
    pause();
    auto& pager = *market->marketTabPagerViewcontroller();
    const auto& pages = pager.tabs();
    if (pages.size() < 3) return;
    auto news = std::dynamic_pointer_cast<MarketNewsViewController>(pages[0].viewController);
    auto explain = std::dynamic_pointer_cast<MarketExplainViewController>(pages[2].viewController);
    if (!news || !explain) return;

    // As a tap on the tab strip does, so the pager hears of the change.
    auto select = [&](long page) {
        pager.tabScrollViewDidSelectTabAtIndex(*pager.header(), page);
        pager.selectTabbarIndex(page);  // the strip's marker too
    };
    select(0);
    waitUntil([&] { return !news->newsViewModel()->items().empty(); }, std::chrono::seconds(5));
    pause();
    // The first row with a body opens the viewer ("市场直击" items have none: their page stays
    // blank); its close button brings the list back with that row grey.
    const auto items = news->newsViewModel()->items();
    const auto withBody = std::find_if(items.begin(), items.end(), [](const NewsModelPtr& item) { return item && item->sortClass() != "市场直击"; });
    if (withBody != items.end()) {
        news->didSelectRow(*news->tableView(), {0, static_cast<int>(withBody - items.begin())});
        pause();
        auto* navigation = getNavigationController(*news);
        auto* viewer = navigation ? dynamic_cast<NewsDetailPageViewController*>(navigation->topViewController()) : nullptr;
        auto* page = viewer && !viewer->viewControllers().empty() ? dynamic_cast<NewsDetailViewController*>(viewer->viewControllers().front().get()) : nullptr;
        if (viewer && page) {
            // Shot once the body is in (the blank page comes first).
            waitUntil([&] { return page->loadCount() > 1; }, std::chrono::seconds(5));
            pause();
            shoot("article");
            viewer->closeButton()->sendActions(ControlEvent::TouchUpInside);
            pause();
        }
    }
    shoot("market-news");

    select(2);
    waitUntil([&] { return !explain->explainViewModel()->items().empty(); }, std::chrono::seconds(5));
    pause();
    shoot("live-commentary");
    select(1);
    pause();
}

}  // namespace zt
