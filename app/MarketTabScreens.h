#pragma once
// The market tab's screens as the tours find them on the main tab bar: its navigation controller,
// the market screen and its hot-spots page.

#include "AppDelegate.h"
#include "MainViewController.h"
#include "market/MarketFocusViewController.h"
#include "market/MarketViewController.h"
#include "screens/NavigationController.h"

#include <memory>
#include <optional>

namespace zt {

struct MarketTabScreens {
    int tabIndex = 0;
    std::shared_ptr<NavigationController> navigation;
    std::shared_ptr<MarketViewController> market;
    std::shared_ptr<MarketFocusViewController> focus;
};

// None until the tab bar holds a market screen with its pager.
inline std::optional<MarketTabScreens> marketTabScreens(AppDelegate& delegate) {
    auto tabs = delegate.mainViewController();
    if (!tabs) return std::nullopt;
    const auto& screens = tabs->viewControllers();
    for (std::size_t i = 0; i < screens.size(); ++i) {
        auto navigation = std::dynamic_pointer_cast<NavigationController>(screens[i]);
        if (!navigation || navigation->viewControllers().empty()) continue;
        auto market = std::dynamic_pointer_cast<MarketViewController>(navigation->viewControllers().front());
        if (!market || !market->marketTabPagerViewcontroller()) continue;
        const auto& pages = market->marketTabPagerViewcontroller()->tabs();
        auto focus = pages.size() > 1 ? std::dynamic_pointer_cast<MarketFocusViewController>(pages[1].viewController) : nullptr;
        return MarketTabScreens{static_cast<int>(i), navigation, market, focus};
    }
    return std::nullopt;
}

}  // namespace zt
