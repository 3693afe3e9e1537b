#include "NewsTour.h"

#include "AppDelegate.h"
#include "MainViewController.h"
#include "foundation/MainLoop.h"
#include "market/MarketViewController.h"
#include "market/news/MarketExplainViewController.h"
#include "market/news/MarketNewsViewController.h"
#include "market/news/NewsDetailViewController.h"
#include "screens/NavigationController.h"
#include "ui/ViewControllerUtility.h"

namespace zt {

namespace {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    return MainLoop::shared().runUntil(condition, timeout);
}

void pause(std::chrono::milliseconds time = std::chrono::milliseconds(700)) {
    MainLoop::shared().runUntil([] { return false; }, time);
}

MarketViewController* marketTab(MainViewController& tabs, int& index) {
    const auto& screens = tabs.viewControllers();
    for (size_t i = 0; i < screens.size(); ++i) {
        ViewController* root = screens[i].get();
        if (auto* navigation = dynamic_cast<NavigationController*>(root); navigation && !navigation->viewControllers().empty())
            root = navigation->viewControllers().front().get();
        if (auto* market = dynamic_cast<MarketViewController*>(root)) {
            index = static_cast<int>(i);
            return market;
        }
    }
    return nullptr;
}

}  // namespace

void tourNews(AppDelegate& delegate, const std::function<bool(const std::string&)>& shoot) {
    auto tabs = delegate.mainViewController();
    int index = 0;
    MarketViewController* market = tabs ? marketTab(*tabs, index) : nullptr;
    if (!market || !market->marketTabPagerViewcontroller()) return;
    tabs->setSelectedIndex(index);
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
    // The first row opens the viewer; its close button brings the list back with that row grey.
    if (!news->newsViewModel()->items().empty()) {
        news->didSelectRow(*news->tableView(), {0, 0});
        pause(std::chrono::milliseconds(1500));
        auto* navigation = getNavigationController(*news);
        auto* viewer = navigation ? dynamic_cast<NewsDetailPageViewController*>(navigation->topViewController()) : nullptr;
        if (viewer) {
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
