/*
 * Builds the feedback page's address from the deployment's web base and the current account's user
 * name.
 */
#include "FeedBackViewModel.h"

#include "account/UserAccountManager.h"
#include "foundation/PercentEncoding.h"
#include "services/DeploymentProfile.h"
#include "services/StringUtility.h"

namespace zt {

std::string FeedBackViewModel::feedBackRequest() const {
    // account() is dereferenced, so an account object must exist.
    const auto userName = UserAccountManager::sharedUserAccountManager().account()->userName();
    std::string mobile, mail;
    // A name that is neither gives empty values: "?mobile=&mail=&style=white".
    if (isValidMobile(userName)) mobile = userName;
    else if (isValidEmail(userName)) mail = userName;
    const auto base = DeploymentProfile::current().webBase + "/zentar/Suggestion/index";
    return base + "?mobile=" + percentEncode(mobile) + "&mail=" + percentEncode(mail) + "&style=white";
}

}  // namespace zt
