#include "EquipViewController.h"

#include "ui/ColorCustom.h"
#include "ui/ViewControllerUtility.h"

namespace zt {

void EquipViewController::awakeFromNib() {
    configureTabBarItem(*this, "装备", "img_menuitem_equipment_normal", "img_menuitem_equipment_selected");
}

void EquipViewController::viewDidLoad() {
    view()->setBackgroundColor(B1Color());
    // The navigation title needs the navigation controller, which the screen has only now.
    configTitleViewForNavigationBar(*this, tabBarItem().title(), "");
}

}  // namespace zt
