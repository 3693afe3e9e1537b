/*
 * Gives a menu destination its place in the drawer: the segues put a screen in the drawer's centre
 * and take it out again, and the controller adds a back button to its root screen.
 */
#include "DrawerNavigationController.h"

#include "AppAppearance.h"
#include "AppDelegate.h"
#include "screens/DrawerController.h"
#include "ui/ImageUtility.h"
#include "views/Button.h"

namespace zt {

void DrawerNavigationController::viewDidAppear(bool animated) {
    NavigationController::viewDidAppear(animated);
    if (viewControllers().empty()) return;
    // A new button is built on each appearance and set on the root screen only. Its image is moved
    // 8 points left, and a tap resets the centre when a shared delegate exists.
    auto button = std::make_shared<Button>(Rect{0, 0, 44, 44});
    button->setImage(imageNamed("icon_back"));
    button->setImage(imageNamed("icon_back_selected"), ControlState::Highlighted);
    button->setImageEdgeInsets({0, -8, 0, 0});
    button->onTap([] {
        if (AppDelegate::hasSharedDelegate()) AppDelegate::sharedDelegate().resetCenterViewController();
    });
    auto item = std::make_shared<BarButtonItem>(button);
    item->setGoesBack(true);
    viewControllers().front()->navigationItem().setLeftBarButtonItem(item);
}

void PresentingSegue::perform(ViewController& source, ViewControllerPtr destination) {
    auto* drawer = source.drawerController();
    // Without a drawer above `source`, nothing changes.
    if (!drawer) return;
    auto navigation = std::make_shared<DrawerNavigationController>(std::move(destination));
    AppAppearance::styleNavigationBar(navigation->navigationBar());
    drawer->setCenterViewController(navigation, true);
}

void DismissSegue::perform() {
    if (AppDelegate::hasSharedDelegate()) AppDelegate::sharedDelegate().resetCenterViewController(true);
}

}  // namespace zt
