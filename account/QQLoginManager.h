#pragma once
// QQ login through the QQ open platform's login client (clients/QQLoginClient.h): the client
// authorises and answers through one of its three delegate callbacks, which this manager turns
// into one signal. The client's page lives at "<web base>/qq/authorize" (the local server plays
// the QQ platform).

#include "clients/QQLoginClient.h"
#include "signals/CallbackSignal.h"
#include "signals/Signal.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zt {

class QQLoginManager : public QQLoginClientDelegate {
public:
    static QQLoginManager& sharedInstance();

    const std::vector<std::string>& permissions() const { return permissions_; }

    // QQ is installed and supports single sign-on.
    static bool installed();

    // The login client, made on first use with the application id and this manager as its delegate.
    QQLoginClient& oauthClient();

    // One value (open id, access token; none where the client has none) and completed; or, on
    // failure, cancel or no network, an error without a message, which the login screen does not show.
    Signal<std::pair<std::optional<std::string>, std::optional<std::string>>> authorize();

    // The client's callbacks: empty of their own; authorize() observes their calls.
    void tencentDidLogin() override { didLogin_(); }
    void tencentDidNotLogin(bool cancelled) override { didNotLogin_(cancelled); }
    void tencentDidNotNetWork() override { didNotNetWork_(); }

private:
    std::vector<std::string> permissions_{
        "get_user_info",  "get_simple_userinfo", "add_album",    "add_idol",       "add_one_blog",
        "add_pic_t",      "add_share",           "add_topic",    "check_page_fans", "del_idol",
        "del_t",          "get_fanslist",        "get_idollist", "get_info",       "get_other_info",
        "get_repost_list", "list_album",         "upload_pic",   "get_vip_info",   "get_vip_rich_info",
        "get_intimate_friends_weibo", "match_nick_tips_weibo"};
    std::unique_ptr<QQLoginClient> client_;
    CallbackSignal<> didLogin_;
    CallbackSignal<bool> didNotLogin_;
    CallbackSignal<> didNotNetWork_;
};

}  // namespace zt
