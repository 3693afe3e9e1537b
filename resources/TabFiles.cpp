// "MarketMain", "OptionalStockMain", "CorvessaMain" and "EquipMain": each a navigation controller
// around its tab's root screen, showing the root's tab item.

#include "AppInterfaceFiles.h"
#include "InterfaceFileSupport.h"
#include "app/AppAppearance.h"
#include "community/CorvessaViewController.h"
#include "equipment/EquipViewController.h"
#include "market/MarketViewController.h"
#include "screens/NavigationController.h"
#include "watchlist/OptionalStockViewController.h"

namespace zt {

namespace {

// makeTab wraps root in a styled, opaque NavigationController and copies root's tab item title and
// images onto the navigation controller's own item. With no argument, the default builds a fresh
// Root, as the Corvessa and Equip tabs do.
template <class Root>
ViewControllerPtr makeTab(std::shared_ptr<Root> root = std::make_shared<Root>()) {
    // awakeFromNib runs on root before its tab item is read, so any title or image it sets there
    // is what gets copied.
    root->awakeFromNib();
    auto navigation = std::make_shared<NavigationController>(root);
    AppAppearance::styleNavigationBar(navigation->navigationBar());
    navigation->navigationBar().setTranslucent(false);
    auto& item = navigation->tabBarItem();
    item.setTitle(root->tabBarItem().title());
    item.setImage(root->tabBarItem().image());
    item.setSelectedImage(root->tabBarItem().selectedImage());
    return navigation;
}

}  // namespace

void registerTabFiles() {
    registerForEveryScreenClass("MarketMain", "", [] { return makeTab(makeMarketMainScreen()); });
    registerForEveryScreenClass("OptionalStockMain", "", [] { return makeTab(OptionalStockViewController::instantiate()); });
    registerForEveryScreenClass("CorvessaMain", "", [] { return makeTab<CorvessaViewController>(); });
    registerForEveryScreenClass("EquipMain", "", [] { return makeTab<EquipViewController>(); });
}

}  // namespace zt
