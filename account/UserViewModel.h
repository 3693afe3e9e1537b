#pragma once
// The account's stored record and its two services: the record under the preferences key
// "account" ({"accountId","userName","nickName","token","type","headId","deviceKey","passwordActs"},
// the token, the device key and the password form's open acts sealed, see TokenSeal.h), the re-login (3100) and the nickname and photo number
// (3700). A logout keeps the user name and the device key, which the next login of that account
// sends. It is the account manager's store: install() once at start-up (the start-up sequence and
// the login view model do).

#include "account/UserAccountManager.h"
#include "services/BaseViewModel.h"

#include <memory>

namespace zt {

class UserViewModel : public BaseViewModel, public UserAccountManager::Store {
public:
    // Makes a UserViewModel the shared account manager's store, unless one is installed.
    static void install();

    // The stored keys for an account whose type is not 0; an empty object otherwise.
    Value accountToDictionary(const UserModelPtr& account) const;
    // The device key the stored record keeps for `userName`; empty for none.
    static std::string storedDeviceKey(const std::string& userName);
    // The device key the stored record keeps, whatever its account; empty for none.
    static std::string storedDeviceKey();

    void save(const UserModel& account) override;
    void clear(const UserModel& account) override;
    UserModelPtr load() override;
    Signal<UserModelPtr> requstRelogin(UserModelPtr account) override;
    Signal<std::optional<Value>> requestMoreUserInfo() override;
    void accountDidLogin() override;
    void accountDidChange() override;

private:
    Value dictionaryOf(const UserModel& account) const;
};

}  // namespace zt
