#include "AlertsTour.h"

#include "TourPictures.h"
#include "TourSettle.h"
#include "AppDelegate.h"
#include "DrawerNavigationController.h"
#include "account/UserAccountManager.h"
#include "alerts/PushMessageViewController.h"
#include "alerts/WarnSettingManager.h"
#include "alerts/WarnSettingViewController.h"
#include "clients/PushClient.h"
#include "screens/DrawerController.h"
#include "screens/InterfaceFiles.h"
#include "screens/NavigationController.h"
#include "screens/Overlay.h"
#include "screens/ScreenWindow.h"
#include "screens/TouchSynthesizer.h"
#include "services/DeploymentProfile.h"
#include "services/GoodsTableDBHelper.h"
#include "ui/ViewControllerUtility.h"
#include "ui/ViewUtility.h"

#include <set>

namespace zt {

namespace {

using namespace std::chrono_literals;

bool waitFor(const std::function<bool()>& done, Duration timeout = 10s) { return waitUntil(done, timeout); }

std::optional<std::string> toastText() {
    auto window = getWindow();
    auto overlay = window ? Overlay::find(*window) : nullptr;
    if (!overlay || overlay->mode() != Overlay::Mode::Text) return std::nullopt;
    return overlay->detailLabel().text();
}

// A condition fires once for the session whose figures met it, and what fired the evening before
// is not among today's alerts (7200 lists the calendar day's), though before the open the figures
// are still that evening's. A stock the member has set no alert on has fired in no session, so its
// alert comes at once: the walk (run once per screen class, possibly several times a day, the
// evening and the next morning, on one server) takes a stock without settings.
std::optional<std::uint32_t> stockWithoutAlertSettings() {
    auto& settings = WarnSettingManager::sharedManager();
    bool loaded = false;
    auto subscription = settings.getWarnList().subscribe([](Unit) {}, [&](const Error&) { loaded = true; }, [&] { loaded = true; });
    waitFor([&] { return loaded; });
    subscription->dispose();
    std::set<std::uint32_t> set;
    for (const auto& model : settings.warnModelArray()) set.insert(model->goodsId);
    auto candidates = GoodsTableDBHelper::sharedGoodsTableDBHelper().filterGoodsByCode("600");
    if (!candidates) return std::nullopt;
    for (const auto& goods : *candidates)
        if (!set.contains(goods->goodsId())) return goods->goodsId();
    return std::nullopt;
}

NavigationController* centreNavigation(AppDelegate& delegate) {
    return dynamic_cast<NavigationController*>(delegate.drawerController()->centerViewController().get());
}

}  // namespace

void tourAlerts(AppDelegate& delegate, const std::function<bool(const std::string&)>& shoot, const std::function<void()>& settle) {
    auto menu = delegate.drawerController()->leftDrawerViewController();
    if (!menu) return noteTourSetback("the side menu is not there");
    if (!UserAccountManager::sharedUserAccountManager().didLogin()) return noteTourSetback("no member is logged in");
    const std::string alias = std::to_string(UserAccountManager::sharedUserAccountManager().account()->accountId());
    waitUntilInRealTime([&] { return PushClient::shared().isRegistered() && PushClient::shared().alias() == alias; });

    // The editor, opened from the alert list: a rise and a fall of 0%, one of which holds whatever
    // the hour, so that the alert comes at once (a price alert waits for the price to move to it).
    PresentingSegue::perform(*menu, InterfaceFiles::instantiate("Menu", "WarningList"));
    settle();
    auto* navigation = centreNavigation(delegate);
    auto stock = stockWithoutAlertSettings();
    if (navigation && stock) {
        showWarnSetting(*navigation->viewControllers().back(), *stock);
        auto editor = std::dynamic_pointer_cast<WarnSettingViewController>(navigation->viewControllers().back());
            if (editor) {
            waitFor([&] { return !editor->viewModel()->curPrice().empty(); });
            settle();
            shoot("alert-editor");
            editor->setValueText(1, "0");
            editor->setValueText(2, "0");
            // The channel waits while the editor saves, so the alert's toast follows the save's.
            PushClient::shared().disconnect();
            editor->onBackEvent();
            waitFor([] { return toastText() == std::optional<std::string>("设置成功"); });
            PushClient::shared().connect(DeploymentProfile::current().pushEndpoint);
            waitUntilInRealTime([] { return toastText() && toastText()->find("幅达到") != std::string::npos; });
            settle();
            shoot("alert-toast");
            waitForToastToGo();
        } else {
            noteTourSetback("the alert list opened no alert editor");
        }
    } else {
        noteTourSetback(navigation ? "found no stock starting 600 without alert settings"
                                   : "the alert list did not open");
    }

    delegate.resetCenterViewController();
    settle();
    PresentingSegue::perform(*menu, InterfaceFiles::instantiate("Menu", "PushMessage"));
    settle();
    navigation = centreNavigation(delegate);
    auto centre = navigation ? std::dynamic_pointer_cast<PushMessageViewController>(navigation->viewControllers().front()) : nullptr;
    if (centre) {
        waitFor([&] { return !centre->systemMessageController->groups().empty(); }, 5s);
        settle();
        shoot("message-centre-system");
        // A finger on each segment.
        TouchSynthesizer finger(*delegate.window());
        for (auto [index, name] : {std::pair{1, "message-centre-alerts"}, std::pair{2, "message-centre-hints"}}) {
            const Rect segment = centre->segmentedControl->segmentRect(index);
            finger.tap(centre->segmentedControl->convertPointToWindow({segment.midX(), segment.midY()}));
            settle();
            shoot(name);
        }
    } else {
        noteTourSetback("the message centre did not open");
    }

    delegate.resetCenterViewController();
    settle();
    PresentingSegue::perform(*menu, InterfaceFiles::instantiate("Menu", "WarningList"));
    settle();
    settle();
    shoot("alert-list");
    delegate.resetCenterViewController(false);
    settle();
}

}  // namespace zt
