#pragma once
// What the frame's screens need of the account that the account manager does not offer yet:
// the display name, the photo address and the logout. They stand in until the account's own
// login services arrive.

#include "account/UserModel.h"

#include <string>

namespace zt {

// The nickname when set; else the user name, with characters 4 to 7 of a mobile number replaced
// by "****" and the characters between the first and the "@" of an e-mail address by "***".
std::string accountShowName(const UserModel& account);

// The address of the account's photo, made from its photo number.
std::string accountPhotoURL(const UserModel& account);

// Makes `account` the current account (login, and tests).
void setCurrentAccount(UserModelPtr account);

// The current account becomes a new guest, the push tags are sent again for a guest and the
// equipment tab is told to refresh ("EquipViewReFresh").
void logoutAccount();

}  // namespace zt
