/*
 * Turns the login client's three delegate callbacks into one signal: each subscription to
 * authorize() listens to the callback signals, then asks the client to authorise with the
 * manager's permissions. The client is made lazily with the deployment's application id and this
 * manager as its delegate. Errors carry only a code: 1 for a cancel, 2 for a failure or an
 * authorisation that did not start, 3 for no network.
 */
#include "account/QQLoginManager.h"

#include "services/DeploymentProfile.h"

namespace zt {

namespace {

// The client's failure callbacks carry no error object: their errors have no message.
Error silentError(long code) { return Error("QQLogin", code, ""); }

}  // namespace

QQLoginManager& QQLoginManager::sharedInstance() {
    static QQLoginManager* manager = new QQLoginManager;  // lives for the run
    return *manager;
}

bool QQLoginManager::installed() { return QQLoginClient::iphoneQQInstalled() && QQLoginClient::iphoneQQSupportSSOLogin(); }

QQLoginClient& QQLoginManager::oauthClient() {
    if (!client_) client_ = std::make_unique<QQLoginClient>(DeploymentProfile::current().qqAppId, this);
    return *client_;
}

Signal<std::pair<std::optional<std::string>, std::optional<std::string>>> QQLoginManager::authorize() {
    using Pair = std::pair<std::optional<std::string>, std::optional<std::string>>;
    return Signal<Pair>::create([this](const SubscriberPtr<Pair>& out) -> DisposablePtr {
        auto failed = didNotLogin_.signal().subscribe([out](const bool& cancelled) { out->sendError(silentError(cancelled ? 1 : 2)); });
        auto offline = didNotNetWork_.signal().subscribe([out](const Unit&) { out->sendError(silentError(3)); });
        // The open id and token are read from the client when the success callback fires.
        auto succeeded = didLogin_.signal().subscribe([this, out](const Unit&) {
            out->sendNext({oauthClient().openId(), oauthClient().accessToken()});
            out->sendCompleted();
        });
        auto stop = Disposable::make([failed, offline, succeeded] {
            failed->dispose();
            offline->dispose();
            succeeded->dispose();
        });
        // The three subscriptions are made before the client is asked to authorise, so a callback
        // it makes within authorize() still reaches the subscriber.
        auto& client = oauthClient();
        client.setAuthorizePageAddress(DeploymentProfile::current().webBase + "/qq/authorize");
        if (!client.authorize(permissions_, true)) out->sendError(silentError(2));
        return stop;
    });
}

}  // namespace zt
