#pragma once
// QQ login through the QQ open platform, played here by the local server: the script
// ZT_QQ_SCRIPT (success, cancel, fail, no-network, not-installed, no-sso; success when unset)
// decides what the platform does for a run, and a successful authorisation fetches a fresh
// {"openid","access_token"} from "<web base>/qq/authorize?appid=<application id>".

#include "signals/Signal.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zt {

class QQLoginManager {
public:
    static QQLoginManager& sharedInstance();

    // The permissions asked for: what the login needs of the user's profile, nothing more.
    const std::vector<std::string>& permissions() const { return permissions_; }

    // QQ is installed and supports single sign-on.
    static bool installed();

    // One value (open id, access token) and completed; or an error without a message (failure,
    // cancel, no network) that the login screen does not show.
    Signal<std::pair<std::optional<std::string>, std::optional<std::string>>> authorize();

    // The script in force (tests change it; the environment gives the first).
    static std::string script();
    static void setScript(std::string script);

private:
    std::vector<std::string> permissions_{"get_user_info", "get_simple_userinfo"};
};

}  // namespace zt
