#pragma once
// The password screens' view model: the reset page's address and the password change (3900).
// SignUpViewModel gives the sign-up page's address. Both log in through LoginViewModel.

#include "account/LoginViewModel.h"
#include <string>

namespace zt {

class PasswordViewModel : public LoginViewModel {
public:
    // "<web base>/zentar/Account/resetmobilewhite?sid=1233&t=<Unix seconds>", and "&deviceKey=<key>"
    // when the phone keeps the device key of a login: the page's requests for a code are then the
    // owner's, which strangers asking for the number's codes never use up.
    std::string forgotPasswordRequest() const;
    // 3900 with the account id as text and both passwords as typed: "密码修改成功", or -3000 with
    // the server's message ("未知错误" for an unreadable reply or one without a result code), or
    // the request's error.
    // The form's change is one act until it is answered (WriteActs.h), for as long as the login
    // that made it lasts (the stored account keeps it across restarts and renewals), from whichever
    // screen the form is sent: tapped again as it was typed, also on the form opened anew, it is
    // sent as the same act (its answer lost, the server answers it as the change it made). Another
    // change that may have been made (done, or its answer lost) ends it, one the server refused
    // does not; a login or logout ends it.
    Signal<std::string> alterPassword(const std::string& newPassword, const std::string& oldPassword);
};

class SignUpViewModel : public LoginViewModel {
public:
    // "<web base>/zentar/Account/regmobilewhite?sid=1233&t=<Unix seconds>".
    std::string signUpRequest() const;
};

}  // namespace zt
