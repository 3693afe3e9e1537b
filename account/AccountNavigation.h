#pragma once
// How the account's screens go back to the main tab bar. The side drawer belongs to the
// application, which installs this hook when it launches; the account never reaches up into it.
// Without a hook a screen is simply popped.

#include <functional>

namespace zt {

class ViewController;

struct AccountNavigation {
    // Whether `screen` sits in the drawer's own navigation controller.
    std::function<bool(const ViewController& screen)> inDrawer;
    // Puts the main tab bar back into the drawer's centre (animated).
    std::function<void()> resetCenter;

    static void install(AccountNavigation hook);
    static const AccountNavigation& installed();
};

}  // namespace zt
