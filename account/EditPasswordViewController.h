#pragma once
// The change-password screen ("Menu" / "EditPasswordViewController"): old and new password, a
// confirm button; the settings row "修改密码" opens it.

#include "account/PasswordViewModel.h"
#include "ui/BaseScreens.h"
#include "views/Button.h"
#include "views/TextField.h"

#include <vector>

namespace zt {

class EditPasswordViewController : public BaseViewController, public TextFieldDelegate {
public:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // Checks the fields in order and sends the change.
    void onSureBtnPressed();
    void onResignBtnPressed();
    bool shouldReturn(TextField& field) override;

    const std::shared_ptr<PasswordViewModel>& passwordViewModel() const { return viewModel_; }

    // Outlets, connected by the interface file.
    std::vector<std::shared_ptr<View>> containerViews;
    std::shared_ptr<TextField> oldPWDTextField;
    std::shared_ptr<TextField> passwordTextField;
    std::shared_ptr<Button> sureButton;

private:
    std::shared_ptr<PasswordViewModel> viewModel_;
};

}  // namespace zt
