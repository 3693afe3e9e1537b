/*
 * Builds the main tab bar from four interface files. Once loaded, it renews a stored login and
 * asks the version view model whether a newer version exists. viewDidLoad creates the view model
 * before checkAppVersionInfo subscribes to it, and the subscription is kept in versionRequest_
 * until the destructor disposes it. A reply stores the version info and shows an alert with this
 * controller as its delegate. clickedButtonAtIndex then opens the reply's "url" when the alert's
 * cancel-index button is chosen.
 */
#include "MainViewController.h"

#include "account/UserAccountManager.h"

#include "AppAppearance.h"
#include "Application.h"
#include "screens/InterfaceFiles.h"
#include "ui/DeviceUtility.h"
#include "foundation/StringTable.h"

namespace zt {

namespace {
// The order here is the tab order; each name is an interface file whose initial screen becomes one
// tab.
constexpr const char* kTabFiles[] = {"MarketMain", "OptionalStockMain", "CorvessaMain", "EquipMain"};
}

// The request may still be pending when the controller goes away; disposing it drops the reply.
MainViewController::~MainViewController() {
    if (versionRequest_) versionRequest_->dispose();
}

void MainViewController::viewDidLoad() {
    TabBarController::viewDidLoad();
    loadUserInfo();
    tabBar().setTranslucent(false);
    AppAppearance::styleTabBar(tabBar());

    std::vector<ViewControllerPtr> tabs;
    for (const char* file : kTabFiles) tabs.push_back(InterfaceFiles::instantiateInitial(file));
    setViewControllers(std::move(tabs));

    // The view model has to exist before checkAppVersionInfo, which calls into it without a check.
    viewModel_ = std::make_shared<VersionViewModel>(getAppVersion());
    checkAppVersionInfo();
}

void MainViewController::loadUserInfo() {
    // A stored member is renewed by a re-login; until its reply the application runs as a guest.
    auto& accounts = UserAccountManager::sharedUserAccountManager();
    if (auto stored = accounts.load()) accounts.relogin(stored);
}

void MainViewController::checkAppVersionInfo() {
    // A weak pointer, because the controller holds the subscription that holds this handler; a
    // strong capture would keep both alive.
    std::weak_ptr<MainViewController> weakSelf = std::static_pointer_cast<MainViewController>(shared_from_this());
    // Replies arrive on the main loop, where views may be touched. Errors are swallowed, so a
    // failed request shows no alert.
    versionRequest_ = viewModel_->requestVersionInfo().deliverOnMain().subscribe(
        [weakSelf](const Value& info) {
            auto self = weakSelf.lock();
            if (!self) return;
            self->versionInfo_ = info;
            self->updateAlert_ = std::make_shared<AlertView>("", localizedString(kUpdateMessage), localizedString(kUpdateButton),
                                                             std::vector<std::string>{localizedString(kLaterButton)});
            self->updateAlert_->setDelegate(std::static_pointer_cast<AlertViewDelegate>(self));
            self->updateAlert_->show(*self->view());
        },
        [](const Error&) {});
}

void MainViewController::clickedButtonAtIndex(AlertView& alert, int index) {
    // Any other button, or an answer before a reply was stored, does nothing.
    if (index != alert.cancelButtonIndex() || !versionInfo_) return;
    auto url = versionInfo_->find("url");
    // A reply without a string "url" leaves the alert's answer without effect.
    if (url == versionInfo_->end() || !url->is_string()) return;
    // Only a web address is opened: the address comes from the server.
    auto& application = Application::sharedApplication();
    if (Application::canOpenURL(url->get<std::string>())) application.openURL(url->get<std::string>());
}

}  // namespace zt
