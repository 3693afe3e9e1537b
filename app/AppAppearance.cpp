#include "AppAppearance.h"

#include "screens/NavigationBar.h"
#include "screens/TabBar.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"

#include <atomic>

namespace zt {

namespace {
std::atomic<bool> applied{false};
}

void AppAppearance::apply() { applied = true; }

bool AppAppearance::isApplied() { return applied; }

void AppAppearance::styleNavigationBar(NavigationBar& bar) {
    if (!applied) return;
    bar.setTintColor(T6Color());
    bar.setBarTintColor(barBgColor());
    bar.setTitleColor(T6Color());
    bar.setTitleFont(S4Font());
}

void AppAppearance::styleTabBar(TabBar& bar) {
    if (!applied) return;
    bar.setUnselectedTintColor(T2Color());
    bar.setTintColor(C3Color());
    bar.setTitleFont(tabBarFont());
}

}  // namespace zt
