/*
 * Runs the sign-up and password-reset screens. The page comes from the view model's request and
 * reports its outcome through the JS bridge, and a success logs the reported account in through
 * the view model's login command. viewDidLoad must run first, because it creates the view model,
 * the page-answer wait, the web view delegate and the bridge that the later callbacks use. Status
 * 1 begins the wait. The next answer, a disappearance or a re-show ends it.
 */
#include "account/AccountWebViewController.h"

#include "account/AccountNavigation.h"
#include "foundation/NumberValue.h"
#include "screens/NavigationController.h"
#include "ui/ViewControllerUtility.h"
#include "ui/ViewUtility.h"
#include "foundation/StringTable.h"

#include <utility>

namespace zt {

void AccountWebViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    if (auto* navigation = navigationController()) navigation->navigationBar().setTranslucent(false);
    configTitleViewForNavigationBar(*this, isSignUp() ? localizedString("用户注册") : localizedString("找回密码"), "");
    if (isSignUp()) viewModel_ = std::make_shared<SignUpViewModel>();
    else viewModel_ = std::make_shared<PasswordViewModel>();
    setViewModel(viewModel_);
    bindLoginCommandHandler();
    std::weak_ptr<AccountWebViewController> weakSelf = std::static_pointer_cast<AccountWebViewController>(shared_from_this());
    // The first handler shows the window's loading hub and hands back its hider. The second
    // handler holds the screen weakly, so the wait stored in the screen does not keep its own
    // owner alive.
    answerWait_ = std::make_shared<PageAnswerWait>(PageAnswerWait::Handlers{
        [] { return hubHider(showLoadingHubOnWindow()); },
        [weakSelf] {
            if (auto self = weakSelf.lock()) alertMessageOnWindow(self->failureText());
        }});
    webViewDelegate_ = std::make_shared<WebViewDelegate>(view());
    webViewDelegate_->setAnswerWait(answerWait_);
    bridge_ = WebViewJsBridge::bridgeForWebView<ZTWebViewJSBridge>(webView, webViewDelegate_);
    bridge_->setDelegate(std::static_pointer_cast<AccountWebViewController>(shared_from_this()));
}

void AccountWebViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    if (!webView) return;
    answerWait_->end();  // the page shown anew answers for itself
    if (isSignUp()) webView->loadRequest(std::static_pointer_cast<SignUpViewModel>(viewModel_)->signUpRequest());
    else webView->loadRequest(std::static_pointer_cast<PasswordViewModel>(viewModel_)->forgotPasswordRequest());
}

void AccountWebViewController::viewWillDisappear(bool animated) {
    // Ending the wait here takes any loading hub away before the screen leaves. The check covers a
    // screen whose view never loaded.
    if (answerWait_) answerWait_->end();
    BaseViewController::viewWillDisappear(animated);
}

std::string AccountWebViewController::failureText() const { return localizedString(isSignUp() ? "注册失败" : "请求失败"); }

void AccountWebViewController::bindLoginCommandHandler() {
    std::weak_ptr<AccountWebViewController> weakSelf = std::static_pointer_cast<AccountWebViewController>(shared_from_this());
    const bool signUp = isSignUp();
    bindings_.push_back(viewModel_->loginCommand()->values().deliverOnMain().subscribe([weakSelf, signUp](const std::string& message) {
        alertMessageOnWindow(message);
        auto self = weakSelf.lock();
        if (!self) return;
        const auto& navigation = AccountNavigation::installed();
        const bool inDrawer = navigation.inDrawer && navigation.inDrawer(*self);
        // Both the password reset and a sign-up inside the drawer go back to the main tab bar when
        // a hook supplies resetCenter. Otherwise the screen pops if it has a navigation
        // controller.
        if ((!signUp || inDrawer) && navigation.resetCenter) {
            navigation.resetCenter();
        } else if (self->navigationController()) {
            self->navigationController()->pop(true);
        }
    }));
    bindings_.push_back(viewModel_->loginCommand()->errors().deliverOnMain().subscribe(
        [](const Error& error) { alertMessageOnWindow(error.message()); }));
}

void AccountWebViewController::webviewJsBridge(ZTWebViewJSBridge&, const std::string&, const ValueArray& arguments) {
    // A message of any other length is dropped before it touches the wait, so it neither begins
    // nor ends it.
    if (arguments.size() != 3) return;
    const auto status = integerValue(arguments[0]);
    if (status == 1) {
        answerWait_->begin();
        return;
    }
    // After the time-out or a failed load the user has been told it failed: a late answer is dropped.
    if (!answerWait_->answer()) return;
    switch (status) {
    case 0:
        // The answer has ended the wait and taken its hub away.
        if (isSignUp()) alertMessageOnWindow(localizedString("注册成功"));
        // A non-string argument becomes an empty string instead of throwing.
        viewModel_->setUserName(arguments[1].is_string() ? arguments[1].get<std::string>() : "");
        viewModel_->setPassword(arguments[2].is_string() ? arguments[2].get<std::string>() : "");
        // The outcome arrives through the values and errors bound in bindLoginCommandHandler, so
        // this subscription only starts the command.
        viewModel_->loginCommand()->execute().subscribe([](const std::string&) {}, [](const Error&) {});
        break;
    default:
        alertMessageOnWindow(failureText());
    }
}

}  // namespace zt
