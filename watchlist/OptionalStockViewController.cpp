#include "OptionalStockViewController.h"

#include "ui/ColorCustom.h"
#include "ui/ViewControllerUtility.h"

namespace zt {

void OptionalStockViewController::awakeFromNib() {
    configureTabBarItem(*this, "自选", "img_menuitem_optional_normal", "img_menuitem_optional_selected");
}

void OptionalStockViewController::viewDidLoad() {
    view()->setBackgroundColor(B1Color());
    // The navigation title needs the navigation controller, which the screen has only now.
    configTitleViewForNavigationBar(*this, tabBarItem().title(), "");
}

}  // namespace zt
