#pragma once
// The account as the screens show it: the display name and the photo address; and two short
// ways to change it (a test's direct switch, and the logout).

#include "account/UserModel.h"

#include <string>

namespace zt {

// The nickname when set; else the user name, with characters 4 to 7 of a mobile number replaced
// by "****" and the characters between the first and the "@" of an e-mail address by "***".
std::string getShowName(const UserModel& account);

// The address of the account's photo, made from its photo number.
std::string getUserPhotoURL(const UserModel& account);

// Makes `account` the current account without storing it (tests).
void setCurrentAccount(UserModelPtr account);

// UserAccountManager::logout(): the stored record keeps only the user name, the current account
// becomes a new guest, the push tags follow and the equipment tab is told ("EquipViewReFresh").
void logoutAccount();

}  // namespace zt
