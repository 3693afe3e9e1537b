#include "StockDetailTour.h"

#include "AppDelegate.h"
#include "MainViewController.h"
#include "detail/DetailTour.h"
#include "foundation/MainLoop.h"
#include "market/MarketFocusViewController.h"
#include "market/MarketViewController.h"
#include "screens/NavigationController.h"

namespace zt {

void runStockDetailTour(AppDelegate& delegate, const std::function<void(const std::string& name)>& shoot) {
    auto tabs = delegate.mainViewController();
    if (!tabs || tabs->viewControllers().empty()) return;
    auto navigation = std::dynamic_pointer_cast<NavigationController>(tabs->viewControllers().front());
    if (!navigation || navigation->viewControllers().empty()) return;
    auto market = std::dynamic_pointer_cast<MarketViewController>(navigation->viewControllers().front());
    if (!market || !market->marketTabPagerViewcontroller()) return;
    DetailTourIds ids;
    // The strongest sector of the hot spots.
    auto focus = std::dynamic_pointer_cast<MarketFocusViewController>(market->marketTabPagerViewcontroller()->tabs()[1].viewController);
    if (focus && focus->focusViewModel() && !focus->focusViewModel()->items().empty() && !focus->focusViewModel()->items()[0].empty())
        ids.sector = focus->focusViewModel()->items()[0][0]->goodsId();
    if (ids.sector == 0) return;
    DetailTourHooks hooks;
    hooks.shoot = shoot;
    hooks.pause = [](Duration time) { MainLoop::shared().runUntil([] { return false; }, time); };
    hooks.waitUntil = [](const std::function<bool()>& ready) { MainLoop::shared().runUntil(ready, std::chrono::seconds(8)); };
    runDetailTour(*market, ids, hooks);
}

}  // namespace zt
