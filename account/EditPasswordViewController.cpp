/*
 * Drives the change-password screen. viewDidLoad styles the outlets, makes the screen each field's
 * delegate and wires the confirm button. onSureBtnPressed checks the old password, then the new
 * one, then the new one's length, before sending the change through the password view model. The
 * return key moves from the old field to the new one and then submits. A successful change shows
 * the server's message and pops the screen.
 */
#include "account/EditPasswordViewController.h"

#include "screens/NavigationController.h"
#include "ui/ColorCustom.h"
#include "ui/ViewControllerUtility.h"
#include "ui/ViewUtility.h"
#include "foundation/Utf8.h"
#include "foundation/StringTable.h"

namespace zt {

namespace {


}  // namespace

void EditPasswordViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    if (auto* navigation = navigationController()) navigation->navigationBar().setTranslucent(false);
    configTitleViewForNavigationBar(*this, localizedString("修改密码"), "");
    for (auto& box : containerViews) {
        box->setBorderWidth(0.5);
        box->setBorderColor(B5Color());
    }
    viewModel_ = std::make_shared<PasswordViewModel>();
    setViewModel(viewModel_);
    auto self = std::static_pointer_cast<EditPasswordViewController>(shared_from_this());
    // Both fields share one delegate, so shouldReturn tells them apart by pointer. A missing
    // outlet is skipped.
    for (auto& field : {oldPWDTextField, passwordTextField}) {
        if (field) field->setDelegate(self);
    }
    std::weak_ptr<EditPasswordViewController> weakSelf = self;
    if (sureButton) {
        // The tap handler holds the screen weakly, so the button does not keep its own owner
        // alive.
        sureButton->onTap([weakSelf] {
            if (auto screen = weakSelf.lock()) screen->onSureBtnPressed();
        });
    }
}

void EditPasswordViewController::viewDidAppear(bool animated) {
    BaseViewController::viewDidAppear(animated);
    // Focus is given once the screen has appeared, when the field is in the window.
    if (oldPWDTextField) oldPWDTextField->becomeFirstResponder();
}

void EditPasswordViewController::onSureBtnPressed() {
    const std::string oldPassword = oldPWDTextField ? oldPWDTextField->text() : "";
    const std::string newPassword = passwordTextField ? passwordTextField->text() : "";
    if (oldPassword.empty()) {
        alertMessageOnWindow(localizedString("请输入旧密码"));
        if (oldPWDTextField) oldPWDTextField->becomeFirstResponder();
        return;
    }
    if (newPassword.empty()) {
        alertMessageOnWindow(localizedString("请输入新密码"));
        if (passwordTextField) passwordTextField->becomeFirstResponder();
        return;
    }
    // The count is of UTF-8 characters, not bytes, and 3 and 12 are both accepted. For example,
    // four Chinese characters are 12 bytes and count as 4.
    const std::size_t length = utf8CharacterCount(newPassword);
    if (length < 3 || length > 12) {
        alertMessageOnWindow(localizedString("密码长度应在3~12位"));
        return;
    }
    std::weak_ptr<EditPasswordViewController> weakSelf = std::static_pointer_cast<EditPasswordViewController>(shared_from_this());
    // The view model takes the new password first, then the old one.
    viewModel_->alterPassword(newPassword, oldPassword)
        .deliverOnMain()
        .subscribe(
            [weakSelf](const std::string& message) {
                alertMessageOnWindow(message);
                auto self = weakSelf.lock();
                if (self && self->navigationController()) self->navigationController()->pop(true);
            },
            [](const Error& error) { alertMessageOnWindow(error.message()); });
}

void EditPasswordViewController::onResignBtnPressed() {
    if (oldPWDTextField) oldPWDTextField->resignFirstResponder();
    if (passwordTextField) passwordTextField->resignFirstResponder();
}

bool EditPasswordViewController::shouldReturn(TextField& field) {
    if (&field == oldPWDTextField.get()) {
        if (passwordTextField) passwordTextField->becomeFirstResponder();
    } else {
        // Any field other than the old password ends editing and submits, as the confirm button
        // does.
        field.resignFirstResponder();
        onSureBtnPressed();
    }
    return true;
}

}  // namespace zt
