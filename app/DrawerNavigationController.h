#pragma once
// The navigation controller in which a menu entry's screen takes the drawer's centre. Its root
// screen gets a back button that puts the main tab bar back and slides the menu open again.

#include "screens/NavigationController.h"

namespace zt {

class DrawerNavigationController : public NavigationController {
public:
    using NavigationController::NavigationController;

    void viewDidAppear(bool animated) override;
};

// Opens a menu entry's screen: wraps `destination` in a new DrawerNavigationController and makes
// it the centre of the drawer that holds `source`, closing the drawer.
struct PresentingSegue {
    static void perform(ViewController& source, ViewControllerPtr destination);
};

// Ends a menu destination: the main tab bar back in the centre and the menu sliding open.
struct DismissSegue {
    static void perform();
};

}  // namespace zt
