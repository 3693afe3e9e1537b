/*
 * Guests are accounts of the guest or debug type, or nameless accounts that are not QQ accounts.
 */
#include "UserModel.h"

namespace zt {

UserModelPtr UserModel::guest() {
    return std::make_shared<UserModel>();
}

bool UserModel::isGuest() const {
    if (accountType_ == kAccountTypeGuest || accountType_ == kAccountTypeDebug) return true;
    return userName_.empty() && accountType_ != kAccountTypeQQ;
}

}  // namespace zt
