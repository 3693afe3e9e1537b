#include "AccountTour.h"

#include "AppDelegate.h"
#include "DrawerNavigationController.h"
#include "account/AccountWebViewController.h"
#include "account/LoginViewModel.h"
#include "account/UserAccountManager.h"
#include "foundation/MainLoop.h"
#include "screens/DrawerController.h"
#include "screens/InterfaceFiles.h"
#include "screens/NavigationController.h"
#include "web/LiteHtmlWebView.h"

namespace zt {

void runAccountTour(AppDelegate& delegate, const std::function<void(const std::string&)>& shoot,
                    const std::function<void()>& settle) {
    auto drawer = delegate.drawerController();
    auto menu = drawer->leftDrawerViewController();
    auto& accounts = UserAccountManager::sharedUserAccountManager();
    auto waitFor = [](const std::function<bool()>& done) { MainLoop::shared().runUntil(done, std::chrono::seconds(8)); };

    if (!accounts.didLogin()) {
        PresentingSegue::perform(*menu, InterfaceFiles::instantiate("Menu", "LoginViewController"));
        settle();
        shoot("login");
        if (auto* navigation = dynamic_cast<NavigationController*>(drawer->centerViewController().get())) {
            for (const auto& [identifier, name] : {std::pair<const char*, const char*>{"SignUpViewController", "sign-up"},
                                                   {"ForgotPasswordViewController", "forgot-password"}}) {
                auto screen = InterfaceFiles::instantiate("Menu", identifier);
                navigation->push(screen, true);
                settle();
                if (auto page = std::dynamic_pointer_cast<AccountWebViewController>(screen)) {
                    // Until the page is in.
                    if (auto view = std::dynamic_pointer_cast<LiteHtmlWebView>(page->webView)) waitFor([&] { return !view->fields().empty(); });
                }
                settle();
                shoot(name);
                navigation->pop(true);
                settle();
            }
        }
        // The stand-in QQ platform answers as its script says (success unless told otherwise).
        auto login = std::make_shared<LoginViewModel>();
        bool ended = false;
        login->loginQQWithAuthorize().subscribe([&](const std::string&) { ended = true; }, [&](const Error&) { ended = true; });
        waitFor([&] { return ended; });
        delegate.resetCenterViewController(false);
        settle();
    }

    PresentingSegue::perform(*menu, InterfaceFiles::instantiate("Menu", "Settings"));
    settle();
    shoot("settings-member");  // the account row names the member
    if (auto* navigation = dynamic_cast<NavigationController*>(drawer->centerViewController().get())) {
        navigation->push(InterfaceFiles::instantiate("Menu", "EditPasswordViewController"), true);
        settle();
        shoot("edit-password");
    }
    delegate.resetCenterViewController();
    settle();
    settle();
    shoot("side-menu-member");
}

}  // namespace zt
