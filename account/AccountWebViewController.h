#pragma once
// The sign-up ("Menu" / "SignUpViewController") and password-reset ("Menu" /
// "ForgotPasswordViewController") screens: a page of the account web server in a web view, which
// reports [status, user name, password] through the bridge; status 0 logs that account in.
// Status 1 blocks the window while the page works; that overlay always ends: at the page's next
// answer, when the screen goes away, at a failed page load, or after kPageAnswerTimeout with the
// failure toast, after which the page's late answer is ignored.

#include "account/PasswordViewModel.h"
#include "ui/WebViewDelegate.h"
#include "services/ZTWebViewJSBridge.h"
#include "ui/BaseScreens.h"
#include "web/WebView.h"

namespace zt {

class AccountWebViewController : public BaseViewController, public ZTWebViewJSBridgeDelegate {
public:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    static constexpr Duration kPageAnswerTimeout = PageAnswerWait::kTimeout;

    void webviewJsBridge(ZTWebViewJSBridge& bridge, const std::string& method, const ValueArray& arguments) override;

    const std::shared_ptr<ZTWebViewJSBridge>& bridge() const { return bridge_; }
    const std::shared_ptr<LoginViewModel>& loginViewModel() const { return viewModel_; }

    // Outlet, connected by the interface file.
    std::shared_ptr<WebView> webView;

protected:
    virtual bool isSignUp() const = 0;

private:
    void bindLoginCommandHandler();
    std::string failureText() const;

    std::shared_ptr<LoginViewModel> viewModel_;
    std::shared_ptr<WebViewDelegate> webViewDelegate_;
    std::shared_ptr<ZTWebViewJSBridge> bridge_;
    std::vector<DisposablePtr> bindings_;
    std::shared_ptr<PageAnswerWait> answerWait_;  // status 1 until the page's next answer
};

class SignUpViewController : public AccountWebViewController {
protected:
    bool isSignUp() const override { return true; }
};

class ForgotPasswordViewController : public AccountWebViewController {
protected:
    bool isSignUp() const override { return false; }
};

}  // namespace zt
