// "Menu": the account's screens (login, sign-up, password reset, password change).

#include "AppInterfaceFiles.h"
#include "InterfaceFileSupport.h"
#include "account/AccountWebViewController.h"
#include "account/EditPasswordViewController.h"
#include "account/LoginViewController.h"
#include "screens/NavigationController.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "foundation/StringTable.h"

namespace zt {

namespace {

// A bordered box across the screen (20 points in from each side) at `y` of the base class, holding
// a text field; the box joins `boxes`.
std::shared_ptr<TextField> addFieldBox(View& root, std::vector<std::shared_ptr<View>>& boxes, double y,
                                       const std::string& placeholder, bool secure) {
    // Sizes are in base-class points, passed through scaledSize; only the width flexes, so the
    // 20-point margins hold as the root widens.
    const double side = scaledSize(20);
    auto frame = std::make_shared<View>(Rect{{side, scaledSize(y)}, {root.bounds().size.width - 2 * side, scaledSize(40)}});
    frame->setAutoresizingMask(Autoresizing::FlexibleWidth);
    frame->setBackgroundColor(B1Color());
    root.addSubview(frame);
    boxes.push_back(frame);
    // The field sits 10 in from each side of its box. Example at scale 1: a root 320 wide gives a
    // box of 280 and a field of 260.
    auto field = std::make_shared<TextField>(Rect{{scaledSize(10), 0}, {frame->bounds().size.width - scaledSize(20), scaledSize(40)}});
    field->setAutoresizingMask(Autoresizing::FlexibleWidth);
    field->setPlaceholder(placeholder);
    field->setFont(S6Font());
    field->setTextColor(T1Color());
    field->setSecureTextEntry(secure);
    frame->addSubview(field);
    return field;
}

// The screen's main button, as wide as the boxes.
std::shared_ptr<Button> addWideButton(View& root, double y, const std::string& title) {
    // The same margins and 40-point height as the boxes, so button and boxes line up.
    const double side = scaledSize(20);
    auto button = std::make_shared<Button>(Rect{{side, scaledSize(y)}, {root.bounds().size.width - 2 * side, scaledSize(40)}});
    button->setAutoresizingMask(Autoresizing::FlexibleWidth);
    button->setTitle(title);
    button->setTitleColor(T6Color());
    button->setTitleFont(S5Font());
    button->setBackgroundColor(C8Color());
    button->setCornerRadius(4);
    root.addSubview(button);
    return button;
}

class LoginScreen : public LoginViewController {
protected:
    // Rows stack at 30 and 82 (each 40 tall, 12 apart), then the button at 146; the link row at
    // 254 leaves room for the button it refers to.
    void loadView() override {
        ViewController::loadView();
        auto& root = *view();
        root.setBackgroundColor(B1Color());
        const double width = root.bounds().size.width;
        const double side = scaledSize(20);
        // The boxes are collected in containerViews, a member of the base screen, alongside the
        // fields stored in its members.
        userNameTextField = addFieldBox(root, containerViews, 30, localizedString("手机号码或邮箱"), false);
        passwordTextField = addFieldBox(root, containerViews, 82, localizedString("密码"), true);
        loginButton = addWideButton(root, 146, localizedString("登录"));
        // The links' row sits 15 below the QQ button (which ends at 239) when that shows.
        const double linksTop = scaledSize(254);
        // Right-aligned: at scale 1 with width 320, x = 320 - 20 - 80 = 220; the flexible left
        // margin keeps it on the right edge as the width changes.
        registerButton = std::make_shared<Button>(Rect{{width - side - scaledSize(80), linksTop}, {scaledSize(80), scaledSize(24)}});
        registerButton->setAutoresizingMask(Autoresizing::FlexibleLeftMargin);
        registerButton->setTitleColor(C8Color());
        registerButton->setTitleFont(S7Font());
        root.addSubview(registerButton);
        // The link to the password reset.
        auto forgot = std::make_shared<Button>(Rect{{side, linksTop}, {scaledSize(80), scaledSize(24)}});
        forgot->setTitle(localizedString("忘记密码"));
        forgot->setTitleColor(T3Color());
        forgot->setTitleFont(S7Font());
        // The tap handler holds the screen weakly, so the button it belongs to does not keep the
        // screen alive; a tap after the screen is gone does nothing.
        std::weak_ptr<ViewController> weakSelf = weak_from_this();
        forgot->onTap([weakSelf] {
            auto self = weakSelf.lock();
            // Pushes only when the screen sits in a navigation controller; otherwise the tap is
            // ignored.
            if (self && self->navigationController())
                self->navigationController()->push(InterfaceFiles::instantiate(kMenuInterfaceFile, "ForgotPasswordViewController"), true);
        });
        root.addSubview(forgot);
    }
};

class EditPasswordScreen : public EditPasswordViewController {
protected:
    // The same layout as the login screen's first three rows, with both fields hidden as typed.
    void loadView() override {
        ViewController::loadView();
        auto& root = *view();
        root.setBackgroundColor(B1Color());
        oldPWDTextField = addFieldBox(root, containerViews, 30, localizedString("旧密码"), true);
        passwordTextField = addFieldBox(root, containerViews, 82, localizedString("新密码（3~12位）"), true);
        sureButton = addWideButton(root, 146, localizedString("确定"));
    }
};

}  // namespace

// The sign-up and password-reset screens are web page screens; login and password change are built
// in code above.
void registerAccountFiles() {
    registerForEveryScreenClass(kMenuInterfaceFile, "LoginViewController", [] { return std::make_shared<LoginScreen>(); });
    registerForEveryScreenClass(kMenuInterfaceFile, "SignUpViewController", [] { return std::make_shared<WebPageScreen<SignUpViewController>>(); });
    registerForEveryScreenClass(kMenuInterfaceFile, "ForgotPasswordViewController",
                                [] { return std::make_shared<WebPageScreen<ForgotPasswordViewController>>(); });
    registerForEveryScreenClass(kMenuInterfaceFile, "EditPasswordViewController", [] { return std::make_shared<EditPasswordScreen>(); });
}

}  // namespace zt
