#include "account/AccountNavigation.h"

namespace zt {

namespace {

// Main thread only, like the screens that read it.
AccountNavigation& hook() {
    static AccountNavigation installed;
    return installed;
}

}  // namespace

void AccountNavigation::install(AccountNavigation navigation) { hook() = std::move(navigation); }

const AccountNavigation& AccountNavigation::installed() { return hook(); }

}  // namespace zt
