#pragma once
// The account manager: the current account of the application, observable.
// Until login lands the current account is always a guest.

#include "UserModel.h"

#include "foundation/Observable.h"

namespace zt {

class UserAccountManager {
public:
    // The one instance, created on first use with a guest as the current account.
    static UserAccountManager& sharedUserAccountManager();

    UserAccountManager();
    UserAccountManager(const UserAccountManager&) = delete;
    UserAccountManager& operator=(const UserAccountManager&) = delete;

    // The current account, never empty.
    UserModelPtr account() const { return account_.value(); }
    // Observers are told of every change of the current account (login, logout), on the thread
    // that makes it.
    const Observable<UserModelPtr>& accountProperty() const { return account_; }

    // Whether the current account is a member (not a guest).
    bool didLogin() const;

protected:
    // Replaces the current account (login and logout); an empty account becomes a new guest.
    void setAccount(UserModelPtr account);

private:
    Observable<UserModelPtr> account_;
};

}  // namespace zt
