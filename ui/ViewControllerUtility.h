#pragma once
// Conveniences of screens: screens from interface files, the navigation controller that shows a screen, pushing or presenting,
// the navigation title view, the tab-bar item, the search button and the entry into the stock
// detail screens.

#include "foundation/Value.h"
#include "graphics/Color.h"
#include "screens/InterfaceFiles.h"
#include "screens/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

namespace zt {

class BaseNavigationTitleView;
class GoodsModel;
using GoodsModelPtr = std::shared_ptr<GoodsModel>;

// The unqualified name of a screen class ("GroupRankListViewController").
std::string screenClassName(const std::type_info& type);
// A new screen of class `Screen` from the interface file named after the class, in the variant of
// the current screen class. Throws InterfaceFileError when the file is not registered or makes a
// screen of another class. (Screens here never extend under the bars, so nothing more is set.)
template <class Screen>
std::shared_ptr<Screen> initFromNib() {
    const auto name = screenClassName(typeid(Screen));
    auto screen = std::dynamic_pointer_cast<Screen>(InterfaceFiles::instantiateInitial(name));
    if (!screen) throw InterfaceFileError("interface file \"" + name + "\" makes a screen of another class");
    return screen;
}

// The screen's navigation controller, else that of the nearest ancestor that has one.
NavigationController* getNavigationController(const ViewController& screen);
// Pushes `screen` (hiding the bottom bar) on the navigation controller found for `from`; without
// one, presents it as the root of a new BaseNavigationController. Nothing for no screen.
void pushController(ViewController& from, const ViewControllerPtr& screen, bool animated);
// The title view of the top screen of `screen`'s navigation controller; one is installed, with
// `screen`'s title, when the top screen has none. None outside a navigation controller, or when
// the installed title view is of another kind.
std::shared_ptr<BaseNavigationTitleView> getNavigationTitleView(ViewController& screen);
void configTitleViewForNavigationBar(ViewController& screen, const std::string& title, const std::string& subTitle);
void configTitleViewForNavigationBar(ViewController& screen, const std::string& title, const std::string& subTitle,
                                     const std::vector<Color>& colors);
// Sets the navigation title and a new tab-bar item with the two named images.
void configureTabBarItem(ViewController& screen, const std::string& title, const std::string& normalImageName,
                         const std::string& selectedImageName);

// ---- stock search
// What the stock search screen offers the search button.
class StockSearchScreen {
public:
    virtual ~StockSearchScreen() = default;
    // The watchlist category its add buttons act on; none for the default category.
    virtual void setType(const std::optional<std::string>& type) = 0;
};
// How the search screen is made (the screen must be a StockSearchScreen); installed by the watchlist.
// Until then a blank placeholder search screen opens.
void setSearchViewControllerFactory(std::function<ViewControllerPtr()> factory);
// A 44 x 44 search button on the right of the screen's navigation bar.
void addSearchOnNavigationBar(ViewController& screen);
// Pops back to the search screen already on the stack, or pushes a new one.
void onSearchBtnPressed(ViewController& screen);

// ---- stock detail
// What the paged stock detail screen offers the entry into it.
class GoodsDetailPage {
public:
    virtual ~GoodsDetailPage() = default;
    // The goods ids of the pages built so far, newest first.
    virtual ValueArray viewedGoodsIds() const = 0;
    // Called after every disappearance of the screen.
    virtual void setViewDidDisappearHandler(std::function<void()> handler) = 0;
};
// How the detail screen is made from the records and the first index (the screen must be a
// GoodsDetailPage); installed by the detail screens. Until then a blank placeholder screen opens.
using GoodsDetailFactory = std::function<ViewControllerPtr(const std::vector<GoodsModelPtr>& goods, long currentIndex)>;
void setGoodsDetailFactory(GoodsDetailFactory factory);
// Opens the paged detail screen; each time it disappears its viewed ids join the history.
void showGoodsDetail(ViewController& from, const std::vector<GoodsModelPtr>& goods, long currentIndex);

// How the alert editor of a security opens (installed by the alerts; the detail page's alert
// button calls showWarnSetting). Until one is installed nothing opens.
using WarnSettingOpener = std::function<void(ViewController& from, std::uint32_t goodsId)>;
void setWarnSettingOpener(WarnSettingOpener opener);
void showWarnSetting(ViewController& from, std::uint32_t goodsId);

}  // namespace zt
