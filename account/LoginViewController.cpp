/*
 * Drives the login screen. viewDidLoad builds the view model, styles the outlets, adds the sign-up
 * bar button and binds the login and QQ buttons to the view model's commands, and a value from
 * either command ends in didLoginSuccess. Typing trims the user name to 35 characters and the
 * password to 12. The stored user name is filled in before each appearance. The QQ button is made
 * lazily and sits under the login button only while the view model reports QQ usable.
 */
#include "account/LoginViewController.h"

#include "account/UserAccountManager.h"
#include "account/AccountNavigation.h"
#include "screens/InterfaceFiles.h"
#include "screens/NavigationController.h"
#include "services/StringUtility.h"
#include "signals/PropertySignals.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"
#include "ui/ScreenClass.h"
#include "ui/ViewControllerUtility.h"
#include "ui/ViewUtility.h"
#include "foundation/StringTable.h"

namespace zt {

namespace {

constexpr std::size_t kUserNameLimit = 35;
constexpr std::size_t kPasswordLimit = 12;

// The first `limit` characters (not bytes) of a UTF-8 text.
std::string firstCharacters(const std::string& text, std::size_t limit) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Continuation bytes (10xxxxxx) are skipped, so i stops only where a character starts. The
        // cut falls at the start of character limit+1. For "abc" with limit 2, reaching 'c' finds
        // count 2 equal to the limit and returns "ab".
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (count++ == limit) return text.substr(0, i);
    }
    // A text of at most `limit` characters comes back whole.
    return text;
}

}  // namespace

void LoginViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    configTitleViewForNavigationBar(*this, localizedString("登录"), "");
    if (auto* navigation = navigationController()) navigation->navigationBar().setTranslucent(false);
    viewModel_ = std::make_shared<LoginViewModel>();
    setViewModel(viewModel_);
    for (auto& box : containerViews) {
        box->setBorderWidth(0.5);
        box->setBorderColor(B5Color());
    }
    std::weak_ptr<LoginViewController> weakSelf = std::static_pointer_cast<LoginViewController>(shared_from_this());
    // The QQ button follows the view model's flag on the main thread. The handler holds the screen
    // weakly.
    bindings_.push_back(observeValues(viewModel_->qqInstalledProperty()).deliverOnMain().subscribe([weakSelf](const bool& installed) {
        if (auto self = weakSelf.lock()) self->showQQButton(installed);
    }));
    // Passing the view model's own login command makes the tap go through the field checks instead
    // of executing the command directly.
    bindLoginButtonCommand(loginButton, viewModel_->loginCommand());
    if (registerButton) {
        registerButton->setAttributedTitle(AttributedString(
            localizedString("立即注册"), TextAttributes(registerButton->titleFont(), registerButton->titleColorForState(ControlState::Normal),
                                   UnderlineStyle::Single)));
        registerButton->onTap([weakSelf] {
            if (auto self = weakSelf.lock()) self->toLoginView();
        });
    }
    auto signUp = std::make_shared<Button>(Rect{{0, 0}, {44, 44}});
    signUp->setTitle(localizedString("注册"));
    signUp->setTitleFont(S6Font());
    signUp->setContentHorizontalAlignment(Button::ContentAlignment::Right);
    signUp->onTap([weakSelf] {
        if (auto self = weakSelf.lock()) self->toLoginView();
    });
    navigationItem().setRightBarButtonItem(std::make_shared<BarButtonItem>(signUp));
    for (auto& field : {userNameTextField, passwordTextField}) {
        if (!field) continue;
        // The screen is each field's delegate for the return key. The edit handler holds both the
        // screen and the field weakly and trims the text.
        field->setDelegate(std::static_pointer_cast<LoginViewController>(shared_from_this()));
        std::weak_ptr<TextField> weakField = field;
        field->addTarget(ControlEvent::EditingChanged, [weakSelf, weakField](Control&) {
            auto self = weakSelf.lock();
            auto edited = weakField.lock();
            if (self && edited) self->textFieldDidChange(*edited);
        });
    }
}

void LoginViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    auto stored = UserAccountManager::sharedUserAccountManager().load();
    // Only a stored, non-empty user name overwrites the field; otherwise the field keeps what it
    // holds.
    if (stored && !stored->userName().empty() && userNameTextField) userNameTextField->setText(stored->userName());
}

// The keys go to the first field still empty (the password once the stored name is in), once the
// fields are in the window: before that no field can take them, and the first typing was lost.
void LoginViewController::viewDidAppear(bool animated) {
    BaseViewController::viewDidAppear(animated);
    for (const auto& field : {userNameTextField, passwordTextField}) {
        if (field && field->text().empty()) {
            field->becomeFirstResponder();
            return;
        }
    }
    // With both fields filled, the password field still takes the focus.
    if (passwordTextField) passwordTextField->becomeFirstResponder();
}

void LoginViewController::bindLoginButtonCommand(const std::shared_ptr<Button>& button,
                                                 const std::shared_ptr<Command<Unit, std::string>>& command) {
    if (!button || !command) return;
    std::weak_ptr<LoginViewController> weakSelf = std::static_pointer_cast<LoginViewController>(shared_from_this());
    // The login command runs only through loginByMobileOrEmail's checks. Any other command, such
    // as the QQ one, executes on tap and disables its button while it runs.
    if (command == viewModel_->loginCommand()) {
        button->onTap([weakSelf] {
            if (auto self = weakSelf.lock()) self->loginByMobileOrEmail();
        });
    } else {
        std::weak_ptr<Command<Unit, std::string>> weakCommand = command;
        button->onTap([weakCommand] {
            // Both handlers are empty because results arrive through the values and errors
            // bindings below.
            if (auto running = weakCommand.lock()) running->execute().subscribe([](const std::string&) {}, [](const Error&) {});
        });
        std::weak_ptr<Button> weakButton = button;
        bindings_.push_back(command->executing().deliverOnMain().subscribe([weakButton](const bool& executing) {
            if (auto target = weakButton.lock()) target->setEnabled(!executing);
        }));
    }
    bindings_.push_back(command->values().deliverOnMain().subscribe([weakSelf](const std::string&) {
        if (auto self = weakSelf.lock()) self->didLoginSuccess();
    }));
    bindings_.push_back(command->errors().deliverOnMain().subscribe([](const Error& error) {
        // The QQ platform's failures carry no message and show nothing.
        if (!error.message().empty()) alertMessageOnWindow(error.message());
    }));
}

void LoginViewController::loginByMobileOrEmail() {
    const std::string userName = userNameTextField ? userNameTextField->text() : "";
    const std::string password = passwordTextField ? passwordTextField->text() : "";
    if (userName.empty()) {
        alertMessageOnWindow(localizedString("请输入手机号码或邮箱"));
        if (userNameTextField) userNameTextField->becomeFirstResponder();
        return;
    }
    if (password.empty()) {
        alertMessageOnWindow(localizedString("请输入密码"));
        if (passwordTextField) passwordTextField->becomeFirstResponder();
        return;
    }
    // A valid e-mail or mobile goes to the server. Otherwise the debug digests are tried, and only
    // after that is the name refused.
    if (isValidEmail(userName) || isValidMobile(userName)) {
        viewModel_->setUserName(userName);
        viewModel_->setPassword(password);
        viewModel_->loginCommand()->execute().subscribe([](const std::string&) {}, [](const Error&) {});
        return;
    }
    // The debug account is accepted locally when its digests match, and no request is sent.
    if (LoginViewModel::isDebugUser(userName, password)) {
        didLoginSuccess();
        return;
    }
    alertMessageOnWindow(localizedString("手机号码或邮箱错误"));
    if (userNameTextField) userNameTextField->becomeFirstResponder();
}

void LoginViewController::didLoginSuccess() {
    alertMessageOnWindow(localizedString("登录成功"));
    const auto& navigation = AccountNavigation::installed();
    // The hook is used only when both functions are installed and the screen is in the drawer.
    // Otherwise the screen pops if it has a navigation controller.
    if (navigation.inDrawer && navigation.resetCenter && navigation.inDrawer(*this)) {
        navigation.resetCenter();
    } else if (auto* navigation = navigationController()) {
        navigation->pop(true);
    }
}

void LoginViewController::toLoginView() {
    auto* navigation = navigationController();
    // Nothing happens without a navigation controller, or when the interface file has no sign-up
    // screen.
    if (!navigation || !InterfaceFiles::contains("Menu", "SignUpViewController")) return;
    navigation->push(InterfaceFiles::instantiate("Menu", "SignUpViewController"), true);
}

void LoginViewController::onResignBtnPressed() {
    if (userNameTextField) userNameTextField->resignFirstResponder();
    if (passwordTextField) passwordTextField->resignFirstResponder();
}

void LoginViewController::textFieldDidChange(TextField& field) {
    // Any field other than the user name field gets the password limit.
    const std::size_t limit = &field == userNameTextField.get() ? kUserNameLimit : kPasswordLimit;
    std::string cut = firstCharacters(field.text(), limit);
    // Writing back only a changed text leaves a field within its limit untouched.
    if (cut != field.text()) field.setText(cut);
}

bool LoginViewController::shouldReturn(TextField& field) {
    if (&field == userNameTextField.get()) {
        if (passwordTextField) passwordTextField->becomeFirstResponder();
    } else {
        field.resignFirstResponder();
        loginByMobileOrEmail();
    }
    return true;
}

const std::shared_ptr<Button>& LoginViewController::qqLoginButton() {
    if (!qqLoginButton_) {
        qqLoginButton_ = std::make_shared<Button>();
        qqLoginButton_->setImage(imageNamed("icon_login_qq"));
        qqLoginButton_->setTitle(localizedString("使用QQ登录"));
        qqLoginButton_->setTitleColor(C8Color());
        qqLoginButton_->setTitleFont(S7Font());
        qqLoginButton_->setBorderWidth(0.5);
        qqLoginButton_->setBorderColor(C8Color());
        qqLoginButton_->setTitleEdgeInsets({0, scaledSize(15), 0, 0});
        // The binding is made once, when the button is first made. Later calls return the same
        // button.
        bindLoginButtonCommand(qqLoginButton_, viewModel_->loginQQCommand());
    }
    return qqLoginButton_;
}

void LoginViewController::showQQButton(bool show) {
    auto& button = qqLoginButton();
    if (!show) {
        // Hiding only detaches the button, so showing it again reuses the button and its binding.
        if (button->superview()) button->removeFromSuperview();
        return;
    }
    // The button is added once, and only when there is a login button to place it under.
    if (button->superview() || !loginButton) return;
    const double side = scaledSize(20);
    const auto below = loginButton->frame();
    const double width = view()->bounds().size.width;
    // The button sits 22 scaled points below the login button, one side inset in from each edge,
    // and 31 scaled points tall. For example, a 320-point view with a side of 20 gives a width of
    // 280.
    button->setFrame({{side, below.origin.y + below.size.height + scaledSize(22)}, {width - 2 * side, scaledSize(31)}});
    view()->addSubview(button);
}

}  // namespace zt
