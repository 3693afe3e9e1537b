/*
 * Fills the about screen's label with the version text once the interface file has connected it.
 * It also sets the navigation title and makes the bar opaque.
 */
#include "AboutUsViewController.h"

#include "screens/NavigationController.h"
#include "ui/DeviceUtility.h"
#include "ui/ViewControllerUtility.h"
#include "foundation/StringTable.h"
#include "services/TextFormat.h"

namespace zt {

std::string AboutUsViewController::appInfoText() {
    return formatText(localizedString("V%s Build 2015.09.01").c_str(), getAppVersion().c_str());
}

void AboutUsViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    configTitleViewForNavigationBar(*this, localizedString("关于我们"), "");
    if (auto* navigation = navigationController()) navigation->navigationBar().setTranslucent(false);
    // If the outlet was never connected, nothing is set.
    if (appInfoLabel) appInfoLabel->setText(appInfoText());
}

}  // namespace zt
