#pragma once
// The login screen ("Menu" / "LoginViewController"): user name and password, the login button,
// "立即注册" and a "注册" bar button to the sign-up screen, and the QQ button while QQ is usable.

#include "account/LoginViewModel.h"
#include "ui/BaseScreens.h"
#include "views/Button.h"
#include "views/TextField.h"

#include <memory>
#include <vector>

namespace zt {

class LoginViewController : public BaseViewController, public TextFieldDelegate {
public:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // Checks the fields in order and starts the login (or accepts the debug account).
    void loginByMobileOrEmail();
    // The success exit: "登录成功", then the drawer's centre back to the main tab bar (or a pop).
    void didLoginSuccess();
    // Pushes the sign-up screen.
    void toLoginView();
    void onResignBtnPressed();
    void textFieldDidChange(TextField& field);
    bool shouldReturn(TextField& field) override;

    const std::shared_ptr<LoginViewModel>& loginViewModel() const { return viewModel_; }
    const std::shared_ptr<Button>& qqLoginButton();

    // Outlets, connected by the interface file.
    std::shared_ptr<TextField> userNameTextField;
    std::shared_ptr<TextField> passwordTextField;
    std::shared_ptr<Button> loginButton;
    std::shared_ptr<Button> registerButton;
    std::vector<std::shared_ptr<View>> containerViews;

private:
    void bindLoginButtonCommand(const std::shared_ptr<Button>& button,
                                const std::shared_ptr<Command<Unit, std::string>>& command);
    void showQQButton(bool show);

    std::shared_ptr<LoginViewModel> viewModel_;
    std::shared_ptr<Button> qqLoginButton_;
    std::vector<DisposablePtr> bindings_;
};

}  // namespace zt
