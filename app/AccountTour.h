#pragma once
// The account's part of the headless tour: the guest's login, sign-up and password-reset screens,
// then a QQ login through the stand-in platform (the tour's last login, so a second tour on the
// same data starts re-logged in), the change-password screen and the member's side menu.

#include <functional>
#include <string>

namespace zt {

class AppDelegate;

// `shoot` checks and writes the screen under a name; `settle` lets animations and replies end.
void runAccountTour(AppDelegate& delegate, const std::function<void(const std::string& name)>& shoot,
                    const std::function<void()>& settle);

}  // namespace zt
