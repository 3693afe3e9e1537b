#include "account/QQLoginManager.h"

#include "foundation/DispatchQueue.h"
#include "network/HttpSignal.h"
#include "services/DeploymentProfile.h"
#include "services/StringUtility.h"

#include <cstdlib>
#include <mutex>

namespace zt {

namespace {

std::mutex scriptMutex;
std::optional<std::string>& scriptOverride() {
    static std::optional<std::string> script;
    return script;
}

// The platform's failure callbacks carry no error object: their errors have no message.
Error silentError(long code) { return Error("QQLogin", code, ""); }

}  // namespace

QQLoginManager& QQLoginManager::sharedInstance() {
    static QQLoginManager manager;
    return manager;
}

std::string QQLoginManager::script() {
    std::lock_guard lock(scriptMutex);
    if (scriptOverride()) return *scriptOverride();
    const char* env = std::getenv("ZT_QQ_SCRIPT");
    return env && *env ? env : "success";
}

void QQLoginManager::setScript(std::string script) {
    std::lock_guard lock(scriptMutex);
    scriptOverride() = std::move(script);
}

bool QQLoginManager::installed() {
    const std::string current = script();
    return current != "not-installed" && current != "no-sso";
}

Signal<std::pair<std::optional<std::string>, std::optional<std::string>>> QQLoginManager::authorize() {
    using Pair = std::pair<std::optional<std::string>, std::optional<std::string>>;
    const std::string current = script();
    if (current == "cancel") return Signal<Pair>::error(silentError(1));
    if (current == "fail") return Signal<Pair>::error(silentError(2));
    if (current == "no-network") return Signal<Pair>::error(silentError(3));
    const auto profile = DeploymentProfile::current();
    auto request = HttpRequest::get(profile.webBase + "/qq/authorize?appid=" + profile.qqAppId);
    return httpSignal(std::move(request)).map([](const HttpResponse& response) {
        Pair pair;
        auto reply = jsonStringToDictionary(std::string(response.body.begin(), response.body.end()));
        if (reply && reply->is_object()) {
            if (auto id = reply->find("openid"); id != reply->end() && id->is_string()) pair.first = id->get<std::string>();
            if (auto token = reply->find("access_token"); token != reply->end() && token->is_string())
                pair.second = token->get<std::string>();
        }
        return pair;
    });
}

}  // namespace zt
