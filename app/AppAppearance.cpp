#include "AppAppearance.h"

#include "screens/NavigationBar.h"
#include "screens/TabBar.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"

#include <atomic>

namespace zt {

namespace {
std::atomic<bool> applied{false};
}

// Given to the shared appearance, so every navigation bar made afterwards takes it, whoever makes it.
void AppAppearance::apply() {
    auto& look = NavigationBar::appearance();
    look.tintColor = T6Color();
    look.barTintColor = barBgColor();
    look.titleColor = T6Color();
    look.titleFont = S4Font();
    look.backIndicatorImage = originalImageNamed("icon_back");
    look.backIndicatorTransitionMaskImage = originalImageNamed("icon_back_selected");
    // Takes the back button's title off the bar: back buttons show the arrow alone.
    look.backButtonTitleOffset = {-400, 0};
    applied = true;
}

bool AppAppearance::isApplied() { return applied; }

void AppAppearance::styleNavigationBar(NavigationBar& bar) {
    if (!applied) return;
    bar.applyAppearance(NavigationBar::appearance());
}

void AppAppearance::styleTabBar(TabBar& bar) {
    if (!applied) return;
    bar.setUnselectedTintColor(T2Color());
    bar.setTintColor(C3Color());
    bar.setTitleFont(tabBarFont());
}

}  // namespace zt
