/*
 * Counts the settings rows per section from the shared account state, so sections 2 and 3 show no
 * rows when their condition fails.
 */
#include "SettingsViewModel.h"

#include "account/UserAccountManager.h"

namespace zt {

int SettingsViewModel::numberOfRowsInSection(int section) const {
    auto& accounts = UserAccountManager::sharedUserAccountManager();
    switch (section) {
        case 0: return 3;
        case 1: return 1;
        case 2: return accounts.didLogin() ? 3 : 0;
        case 3: return accounts.account()->isDebugUser() ? 1 : 0;
        default: return 0;
    }
}

}  // namespace zt
