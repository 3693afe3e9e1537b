#include "TourMember.h"

#include "TourPictures.h"
#include "TourSettle.h"
#include "account/LoginViewModel.h"
#include "account/UserAccountManager.h"
#include "services/NetworkHelper.h"

#include <chrono>

namespace zt {

void asTourMember(const std::function<void()>& steps, const std::function<void()>& settle) {
    auto& accounts = UserAccountManager::sharedUserAccountManager();
    if (accounts.didLogin()) {
        steps();
        return;
    }
    bool ended = false;
    auto login = loginMember("13800138000", "abc123")
                     .subscribe([&](const std::string&) { ended = true; }, [&](const Error&) { ended = true; }, [&] { ended = true; });
    // The login always ends (its request gives up in time); on a busy machine its hashing on the
    // server takes longer, and the member's part of the walk waits for it.
    waitUntil([&] { return ended; }, NetworkHelper::kRequestTimeout);
    settle();
    if (accounts.didLogin()) steps();
    else noteTourSetback("the demo member's login did not succeed");
    login->dispose();
    accounts.logout();
    settle();
}

}  // namespace zt
