/*
 * Walks the account screens for screenshots: shoot names each capture, and settle lets the
 * interface finish between steps. With no one logged in, it shows login, pushes and pops the
 * sign-up and forgot-password pages, then drives a QQ login with the demo member and resets the
 * center screen. Then it opens the settings, pushes the password editor and ends on the side menu.
 * Steps it cannot reach are recorded with noteTourSetback, and the walk goes on.
 */
#include "AccountTour.h"

#include "TourPictures.h"
#include "TourSettle.h"
#include "AppDelegate.h"
#include "DrawerNavigationController.h"
#include "account/AccountWebViewController.h"
#include "account/LoginViewModel.h"
#include "account/UserAccountManager.h"
#include "clients/QQLoginClient.h"
#include "screens/DrawerController.h"
#include "screens/InterfaceFiles.h"
#include "screens/NavigationController.h"
#include "services/NetworkHelper.h"
#include "views/TextField.h"
#include "web/LiteHtmlWebView.h"

namespace zt {

namespace {
// The demo QQ member of the server's accounts file.
constexpr const char* kTourQQNumber = "20261001";
constexpr const char* kTourQQPassword = "qq2026";
}  // namespace

void runAccountTour(AppDelegate& delegate, const std::function<void(const std::string&)>& shoot,
                    const std::function<void()>& settle) {
    auto drawer = delegate.drawerController();
    auto menu = drawer->leftDrawerViewController();
    auto& accounts = UserAccountManager::sharedUserAccountManager();
    // Each wait gets eight seconds.
    auto waitFor = [](const std::function<bool()>& done) { waitUntil(done, std::chrono::seconds(8)); };

    if (!accounts.didLogin()) {
        PresentingSegue::perform(*menu, InterfaceFiles::instantiate("Menu", "LoginViewController"));
        settle();
        shoot("login");
        // If the center screen is not a navigation controller, the two web pages are skipped.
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
        } else {
            noteTourSetback("the login screen shows no navigation");
        }
        // QQ login: QQ's sign-in page comes over the window and the demo QQ member signs in on it
        // (a run whose QQ script answers by itself shows no page).
        auto login = std::make_shared<LoginViewModel>();
        bool ended = false;
        // Either a value or an error marks the login as ended. The wait below stops as soon as
        // QQ's page has fields or the login has ended.
        login->loginQQWithAuthorize().subscribe([&](const std::string&) { ended = true; }, [&](const Error&) { ended = true; });
        waitFor([&] {
            auto page = QQLoginClient::shownPage();
            return ended || (page && !page->fields().empty());
        });
        // The fields are filled only when the page is up and the login has not ended. Values are
        // matched by field name and go only into text editors, then the first button is tapped.
        if (auto page = QQLoginClient::shownPage(); page && !ended) {
            settle();
            shoot("qq-login");
            for (const auto& field : page->fields()) {
                auto* text = dynamic_cast<TextField*>(field.editor.get());
                if (text && field.name == "number") text->setText(kTourQQNumber);
                if (text && field.name == "password") text->setText(kTourQQPassword);
            }
            if (!page->buttons().empty()) page->tapAt(page->buttons().front().frame.center());
        } else {
            noteTourSetback("QQ's sign-in page did not come up");
        }
        waitUntil([&] { return ended; }, NetworkHelper::kRequestTimeout);  // as the member's login in the walk
        // The reset is done without animation.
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
    } else {
        noteTourSetback("the settings show no navigation");
    }
    delegate.resetCenterViewController();
    settle();
    settle();
    shoot("side-menu-member");
}

}  // namespace zt
