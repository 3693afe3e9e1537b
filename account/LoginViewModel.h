#pragma once
// Logging in: with a mobile number or e-mail address and a password (service 3003 with the login
// digest, never the password), or with QQ (type 100). A success makes the reply's account current
// and stored, then asks for its nickname and photo.
//
// From a test, logging the demo member in:
//
//     auto login = std::make_shared<LoginViewModel>();
//     login->setUserName("13800138000");
//     login->setPassword("abc123");
//     login->loginMobileOrEmail().subscribe(...);   // the reply's message, then completed
//
// or just `loginMember("13800138000", "abc123")` (below), which does the same.
// Replies are handled on the main thread; values and errors arrive there.

#include "account/UserModel.h"
#include "foundation/Observable.h"
#include "services/BaseViewModel.h"
#include "signals/Command.h"

#include <memory>
#include <string>

namespace zt {

class LoginViewModel : public BaseViewModel {
public:
    LoginViewModel();

    const std::string& userName() const { return userName_; }
    void setUserName(std::string name) { userName_ = std::move(name); }
    const std::string& password() const { return password_; }
    void setPassword(std::string password) { password_ = std::move(password); }
    // The account of the last successful login.
    UserModelPtr model() const { return model_; }
    // Whether QQ can be used here; set when the view model becomes active.
    const Observable<bool>& qqInstalledProperty() const { return qqInstalled_; }
    bool qqInstalled() const { return qqInstalled_.value(); }

    // Each runs its signal when executed: the login's message, or its error.
    const std::shared_ptr<Command<Unit, std::string>>& loginCommand() const { return loginCommand_; }
    const std::shared_ptr<Command<Unit, std::string>>& loginQQCommand() const { return loginQQCommand_; }

    // Logs in with userName() and password().
    Signal<std::string> loginMobileOrEmail();
    // Authorises with QQ and logs in with its open id and access token; a QQ failure (cancel,
    // no network) ends with an error that carries no message.
    Signal<std::string> loginQQWithAuthorize();

    // MD5hex(userName + MD5hex(password)); empty when either is empty.
    static std::string getPackPassword(const std::string& password, const std::string& userName);
    // 2 mobile, 3 e-mail, 1 otherwise (of userName()).
    int getAccountType() const;
    // Service 3003. `secret` is the password (types 1 to 3, sent as its digest) or the QQ access
    // token (type 100, sent as it is).
    Signal<std::string> requestLogin(const std::string& userName, const std::string& secret, int accountType);
    // The local debug account (digests of the deployment profile): marks the current account as
    // the debug account and answers true; nothing is sent.
    static bool isDebugUser(const std::string& userName, const std::string& password);

private:
    // The reply of 3003 on the main thread: the account on success, else the refusal's error.
    // `askedAs`: the account current when the login was asked for.
    Signal<std::string> handleLoginReply(const MessageCommon& reply, const std::weak_ptr<UserModel>& askedAs);

    std::string userName_;
    std::string password_;
    UserModelPtr model_;
    Observable<bool> qqInstalled_{false};
    std::shared_ptr<Command<Unit, std::string>> loginCommand_;
    std::shared_ptr<Command<Unit, std::string>> loginQQCommand_;
};

// Logs `userName` in with `password` through a LoginViewModel (for tests and tools).
Signal<std::string> loginMember(const std::string& userName, const std::string& password);

}  // namespace zt
