#include "MarketViewController.h"

#include "screens/DrawerController.h"
#include "ui/ColorCustom.h"
#include "ui/ImageUtility.h"
#include "ui/ViewControllerUtility.h"
#include "views/Button.h"

namespace zt {

void MarketViewController::awakeFromNib() {
    configureTabBarItem(*this, "大市", "img_menuitem_market_normal", "img_menuitem_market_selected");
}

void MarketViewController::viewDidLoad() {
    view()->setBackgroundColor(B1Color());
    // The navigation title needs the navigation controller, which the screen has only now.
    configTitleViewForNavigationBar(*this, tabBarItem().title(), "");
    auto button = std::make_shared<Button>(Rect{0, 0, 44, 44});
    button->setImage(imageNamed("icon_menu"));
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    button->onTap([weakSelf] {
        if (auto self = weakSelf.lock()) static_cast<MarketViewController&>(*self).onMenuBtnPressed();
    });
    navigationItem().setLeftBarButtonItem(std::make_shared<BarButtonItem>(button));
}

void MarketViewController::viewWillAppear(bool) {
    if (auto* drawer = drawerController()) drawer->setOpenDrawerGestureModeMask(OpenDrawerGesture::BezelPanningCenterView);
}

void MarketViewController::viewWillDisappear(bool) {
    if (auto* drawer = drawerController()) drawer->setOpenDrawerGestureModeMask(OpenDrawerGesture::None);
}

void MarketViewController::onMenuBtnPressed() {
    if (auto* drawer = drawerController()) drawer->toggleDrawerSide(DrawerSide::Left, true);
}

}  // namespace zt
