#include "UserAccountManager.h"

namespace zt {

UserAccountManager& UserAccountManager::sharedUserAccountManager() {
    static UserAccountManager manager;
    return manager;
}

UserAccountManager::UserAccountManager() : account_(UserModel::guest()) {}

bool UserAccountManager::didLogin() const {
    auto current = account();
    return current && !current->isGuest();
}

void UserAccountManager::setAccount(UserModelPtr account) {
    account_.set(account ? std::move(account) : UserModel::guest());
}

}  // namespace zt
