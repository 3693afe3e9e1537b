#pragma once
// The navigation controller in which a screen is presented when it has none to be pushed on.

#include "screens/NavigationController.h"

namespace zt {

class BaseNavigationController : public NavigationController {
public:
    using NavigationController::NavigationController;
};

}  // namespace zt
