// "Menu": the account's screens (login, sign-up, password reset, password change).

#include "AppInterfaceFiles.h"
#include "InterfaceFileSupport.h"
#include "account/AccountWebViewController.h"
#include "account/EditPasswordViewController.h"
#include "account/LoginViewController.h"
#include "screens/NavigationController.h"
#include "web/LiteHtmlWebView.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"

namespace zt {

namespace {

constexpr const char* kMenuFile = "Menu";

class LoginScreen : public LoginViewController {
protected:
    void loadView() override {
        ViewController::loadView();
        auto& root = *view();
        root.setBackgroundColor(B1Color());
        const double width = root.bounds().size.width;
        const double side = scaledSize(20);
        auto box = [&](double y, const std::string& placeholder, bool secure) {
            auto frame = std::make_shared<View>(Rect{{side, scaledSize(y)}, {width - 2 * side, scaledSize(40)}});
            frame->setAutoresizingMask(Autoresizing::FlexibleWidth);
            frame->setBackgroundColor(B1Color());
            root.addSubview(frame);
            containerViews.push_back(frame);
            auto field = std::make_shared<TextField>(Rect{{scaledSize(10), 0}, {frame->bounds().size.width - scaledSize(20), scaledSize(40)}});
            field->setAutoresizingMask(Autoresizing::FlexibleWidth);
            field->setPlaceholder(placeholder);
            field->setFont(S6Font());
            field->setTextColor(T1Color());
            field->setSecureTextEntry(secure);
            frame->addSubview(field);
            return field;
        };
        userNameTextField = box(30, "手机号码或邮箱", false);
        passwordTextField = box(82, "密码", true);
        loginButton = std::make_shared<Button>(Rect{{side, scaledSize(146)}, {width - 2 * side, scaledSize(40)}});
        loginButton->setAutoresizingMask(Autoresizing::FlexibleWidth);
        loginButton->setTitle("登录");
        loginButton->setTitleColor(T6Color());
        loginButton->setTitleFont(S5Font());
        loginButton->setBackgroundColor(C8Color());
        loginButton->setCornerRadius(4);
        root.addSubview(loginButton);
        registerButton = std::make_shared<Button>(Rect{{width - side - scaledSize(80), scaledSize(240)}, {scaledSize(80), scaledSize(24)}});
        registerButton->setAutoresizingMask(Autoresizing::FlexibleLeftMargin);
        registerButton->setTitleColor(C8Color());
        registerButton->setTitleFont(S7Font());
        root.addSubview(registerButton);
        // The link to the password reset.
        auto forgot = std::make_shared<Button>(Rect{{side, scaledSize(240)}, {scaledSize(80), scaledSize(24)}});
        forgot->setTitle("忘记密码");
        forgot->setTitleColor(T3Color());
        forgot->setTitleFont(S7Font());
        std::weak_ptr<ViewController> weakSelf = weak_from_this();
        forgot->onTap([weakSelf] {
            auto self = weakSelf.lock();
            if (self && self->navigationController())
                self->navigationController()->push(InterfaceFiles::instantiate(kMenuFile, "ForgotPasswordViewController"), true);
        });
        root.addSubview(forgot);
    }
};

// The sign-up and reset screens: one web view filling the screen.
template <class Screen>
class AccountWebScreen : public Screen {
protected:
    void loadView() override {
        ViewController::loadView();
        auto& root = *this->view();
        root.setBackgroundColor(B1Color());
        this->webView = std::make_shared<LiteHtmlWebView>(root.bounds());
        this->webView->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
        root.addSubview(this->webView);
    }
};

class EditPasswordScreen : public EditPasswordViewController {
protected:
    void loadView() override {
        ViewController::loadView();
        auto& root = *view();
        root.setBackgroundColor(B1Color());
        const double width = root.bounds().size.width;
        const double side = scaledSize(20);
        auto box = [&](double y, const std::string& placeholder) {
            auto frame = std::make_shared<View>(Rect{{side, scaledSize(y)}, {width - 2 * side, scaledSize(40)}});
            frame->setAutoresizingMask(Autoresizing::FlexibleWidth);
            root.addSubview(frame);
            containerViews.push_back(frame);
            auto field = std::make_shared<TextField>(Rect{{scaledSize(10), 0}, {frame->bounds().size.width - scaledSize(20), scaledSize(40)}});
            field->setAutoresizingMask(Autoresizing::FlexibleWidth);
            field->setPlaceholder(placeholder);
            field->setFont(S6Font());
            field->setTextColor(T1Color());
            field->setSecureTextEntry(true);
            frame->addSubview(field);
            return field;
        };
        oldPWDTextField = box(30, "旧密码");
        passwordTextField = box(82, "新密码（3~12位）");
        sureButton = std::make_shared<Button>(Rect{{side, scaledSize(146)}, {width - 2 * side, scaledSize(40)}});
        sureButton->setAutoresizingMask(Autoresizing::FlexibleWidth);
        sureButton->setTitle("确定");
        sureButton->setTitleColor(T6Color());
        sureButton->setTitleFont(S5Font());
        sureButton->setBackgroundColor(C8Color());
        sureButton->setCornerRadius(4);
        root.addSubview(sureButton);
    }
};

}  // namespace

void registerAccountFiles() {
    registerForEveryScreenClass(kMenuFile, "LoginViewController", [] { return std::make_shared<LoginScreen>(); });
    registerForEveryScreenClass(kMenuFile, "SignUpViewController", [] { return std::make_shared<AccountWebScreen<SignUpViewController>>(); });
    registerForEveryScreenClass(kMenuFile, "ForgotPasswordViewController",
                                [] { return std::make_shared<AccountWebScreen<ForgotPasswordViewController>>(); });
    registerForEveryScreenClass(kMenuFile, "EditPasswordViewController", [] { return std::make_shared<EditPasswordScreen>(); });
}

}  // namespace zt
