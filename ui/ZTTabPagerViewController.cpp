/*
 * Feeds a tab pager its pages and tab styling from the stored ZTTab records. The controller is its
 * own data source. viewDidLoad hands it to the base pager and reloads at the initial index chosen
 * by setTabs. Index lookups outside the records give none, and the strip's height, colours,
 * background and font come from the theme.
 */
#include "ZTTabPagerViewController.h"

#include "ColorCustom.h"
#include "FontCustom.h"
#include "ImageUtility.h"
#include "ScreenClass.h"

namespace zt {

namespace {
constexpr double kBaseTabHeight = 30;
}

void ZTTabPagerViewController::setTabs(std::vector<ZTTab> tabs) {
    tabs_ = std::move(tabs);
    initialIndex_ = 0;
}

void ZTTabPagerViewController::setTabs(std::vector<ZTTab> tabs, long selectedIndex) {
    tabs_ = std::move(tabs);
    // The cast to unsigned turns a negative index into a huge one, so -1, an index past the end,
    // and any index when there are no records all fall back to 0.
    initialIndex_ = static_cast<unsigned long>(selectedIndex) < tabs_.size() ? selectedIndex : 0;
}

ViewControllerPtr ZTTabPagerViewController::viewControllerForIndex(long index) {
    // Uses the same unsigned cast, so negative and too-large indices both give no screen.
    if (static_cast<unsigned long>(index) >= tabs_.size()) return nullptr;
    return tabs_[index].viewController;
}

std::optional<std::string> ZTTabPagerViewController::titleForTabAtIndex(long index) {
    if (static_cast<unsigned long>(index) >= tabs_.size()) return std::nullopt;
    return tabs_[index].tabName;
}

// 30 points, scaled by scaledSize.
std::optional<double> ZTTabPagerViewController::tabHeight() { return scaledSize(kBaseTabHeight); }
std::optional<Color> ZTTabPagerViewController::tabColor() { return C3Color(); }
std::optional<Paint> ZTTabPagerViewController::tabBackgroundColor() { return Paint{B2Color(), imageNamed("img_tab_bg")}; }
std::optional<Font> ZTTabPagerViewController::titleFont() { return S5BlodFont(); }
std::optional<Color> ZTTabPagerViewController::titleColor() { return T1Color(); }

void ZTTabPagerViewController::viewDidLoad() {
    QVTabPagerViewController::viewDidLoad();
    view()->setBackgroundColor(B2Color());
    // The data source is set before reloadData, so the reload reads these records and starts at
    // initialIndex_.
    setDataSource(this);
    reloadData(initialIndex_);
}

}  // namespace zt
