#include "CorvessaViewController.h"

#include "ui/ColorCustom.h"
#include "ui/ViewControllerUtility.h"

namespace zt {

void CorvessaViewController::awakeFromNib() {
    configureTabBarItem(*this, "Corvessa", "img_menuitem_event_normal", "img_menuitem_event_selected");
}

void CorvessaViewController::viewDidLoad() {
    view()->setBackgroundColor(B1Color());
    // The navigation title needs the navigation controller, which the screen has only now.
    configTitleViewForNavigationBar(*this, tabBarItem().title(), "");
}

}  // namespace zt
