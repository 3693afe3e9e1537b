/*
 * Turns an account into what the screens show, and lets callers switch or end the current account.
 * The name and photo helpers only read a UserModel. setCurrentAccount reaches the shared manager's
 * setter through a derived helper. logoutAccount installs the user view model before asking the
 * manager to log out.
 */
#include "account/AccountSession.h"

#include "account/UserAccountManager.h"
#include "account/UserViewModel.h"
#include "services/DeploymentProfile.h"
#include "services/StringUtility.h"

namespace zt {

namespace {

// The account manager's setter, reached the way its subclasses reach it.
struct AccountSetter : UserAccountManager {
    static void set(UserModelPtr account) {
        // Taking the member pointer through a derived class lets code outside the manager call a
        // setter that only subclasses may name.
        auto setter = &AccountSetter::setAccount;
        (UserAccountManager::sharedUserAccountManager().*setter)(std::move(account));
    }
};

}  // namespace

std::string getShowName(const UserModel& account) {
    auto nick = account.nickName();
    if (!nick.empty()) return nick;
    auto name = account.userName();
    // For "13812345678" this keeps "138", adds "****" and the rest from index 7, giving
    // "138****5678".
    if (isValidMobile(name)) return name.substr(0, 3) + "****" + name.substr(7);
    if (isValidEmail(name)) {
        auto at = name.find('@');
        if (at != std::string::npos && at > 0) return name.substr(0, 1) + "***" + name.substr(at);
    }
    return name;
}

std::string getUserPhotoURL(const UserModel& account) {
    return DeploymentProfile::current().staticContentBase + "/www/ZentarClientStatic/mc/images/userpic/218/" +
           std::to_string(account.headId()) + ".png";
}

void setCurrentAccount(UserModelPtr account) { AccountSetter::set(std::move(account)); }

void logoutAccount() {
    UserViewModel::install();
    UserAccountManager::sharedUserAccountManager().logout();
}

}  // namespace zt
