#include "QQLoginClient.h"

#include "QQLoginPage.h"

#include "foundation/DispatchQueue.h"
#include "foundation/Log.h"
#include "foundation/PercentEncoding.h"
#include "web/LiteHtmlWebView.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

namespace zt {

namespace {

// Guards the three values below; `page_`, `waiting_` and the other members are not under it.
std::mutex stateMutex;
std::optional<std::string> scriptOverride;
QQLoginClient::Host host;
std::vector<QQLoginClient*> clients;

std::string returnScheme(const std::string& appId) { return "tencent" + appId; }

// The query's values of an address ("...?a=1&b=x%20y").
std::map<std::string, std::string> queryValues(const std::string& url) {
    std::map<std::string, std::string> values;
    const auto question = url.find('?');
    if (question == std::string::npos) return values;
    std::string_view query(url);
    query.remove_prefix(question + 1);
    query = query.substr(0, query.find('#'));
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const auto eq = pair.find('=');
        auto name = percentDecode(pair.substr(0, eq));
        auto value = percentDecode(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
        if (name && value && !values.count(*name)) values[*name] = *value;
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return values;
}

// An absent and an empty value both give nothing, so a success answer with "openid=" leaves
// `openId_` unset.
std::optional<std::string> nonEmpty(const std::map<std::string, std::string>& values, const std::string& name) {
    auto found = values.find(name);
    if (found == values.end() || found->second.empty()) return std::nullopt;
    return found->second;
}

}  // namespace

QQLoginClient::QQLoginClient(std::string appId, QQLoginClientDelegate* delegate) : appId_(std::move(appId)), delegate_(delegate) {
    std::lock_guard lock(stateMutex);
    // Only registered clients are offered addresses by `handleOpenURL` and searched by
    // `shownScreen`.
    clients.push_back(this);
}

QQLoginClient::~QQLoginClient() {
    {
        std::lock_guard lock(stateMutex);
        // Leaves the list before the page is closed, so `handleOpenURL` no longer picks this
        // client.
        std::erase(clients, this);
    }
    closePage();
}

std::string QQLoginClient::script() {
    std::lock_guard lock(stateMutex);
    // Order: `setScript`, then a non-empty ZT_QQ_SCRIPT, then "installed".
    if (scriptOverride) return *scriptOverride;
    const char* env = std::getenv("ZT_QQ_SCRIPT");
    return env && *env ? env : "installed";
}

void QQLoginClient::setScript(std::string script) {
    std::lock_guard lock(stateMutex);
    scriptOverride = std::move(script);
}

void QQLoginClient::setHost(Host newHost) {
    std::lock_guard lock(stateMutex);
    host = std::move(newHost);
}

bool QQLoginClient::iphoneQQInstalled() { return script() != "not-installed"; }

bool QQLoginClient::iphoneQQSupportSSOLogin() {
    const std::string current = script();
    return current != "not-installed" && current != "no-sso";
}

bool QQLoginClient::authorize(const std::vector<std::string>& permissions, bool inSafari) {
    // When `inSafari` is true the single-sign-on test is skipped, so only the "cancel", "fail" and
    // "no-network" scripts and a missing window or page address change the outcome.
    if (!inSafari && !iphoneQQSupportSSOLogin()) return false;
    // Starting again drops any earlier page and the last result, so the new authorisation owns the
    // one callback.
    closePage();
    waiting_ = true;
    openId_.reset();
    accessToken_.reset();
    const std::string current = script();
    const std::string back = returnScheme(appId_) + "://qzapp/authorize?result=";
    if (current == "cancel" || current == "fail") {
        // Queued rather than called, so the delegate hears the answer only after `authorize` has
        // returned true; "cancel" posts "tencent<appId>://qzapp/authorize?result=cancel".
        later([url = back + current](QQLoginClient& client) { client.returnToApplication(url); });
        return true;
    }
    if (current == "no-network") {
        later([](QQLoginClient& client) { client.failed(true); });
        return true;
    }
    View* window = nullptr;
    {
        std::lock_guard lock(stateMutex);
        if (host.window) window = host.window();
    }
    if (!window || pageAddress_.empty()) {
        ZT_LOG_WARN("QQ login: no window or page to show");
        later([](QQLoginClient& client) { client.failed(false); });
        return true;
    }
    std::string scope;
    // Joins the permissions with commas, so {"get_user_info", "add_t"} gives
    // "get_user_info,add_t".
    for (const auto& permission : permissions) scope += (scope.empty() ? "" : ",") + permission;
    page_ = std::make_shared<QQLoginPage>(
        returnScheme(appId_),
        QQLoginPage::Handlers{[alive = std::weak_ptr<QQLoginClient*>(self_)](const std::string& url) {
                                  if (auto self = alive.lock()) (*self)->returnToApplication(url);
                              },
                              [alive = std::weak_ptr<QQLoginClient*>(self_), url = back + "cancel"] {
                                  if (auto self = alive.lock()) (*self)->returnToApplication(url);
                              },
                              [alive = std::weak_ptr<QQLoginClient*>(self_)](bool noNetwork) {
                                  if (auto self = alive.lock()) (*self)->failed(noNetwork);
                              }});
    page_->show(*window, pageAddress_ + "?appid=" + percentEncode(appId_, "-_.~") + "&scope=" + percentEncode(scope, "-_.~"));
    return true;
}

void QQLoginClient::later(std::function<void(QQLoginClient&)> step) {
    DispatchQueue::main()->async([alive = std::weak_ptr<QQLoginClient*>(self_), step = std::move(step)] {
        if (auto self = alive.lock()) step(**self);
    });
}

void QQLoginClient::returnToApplication(const std::string& url) {
    std::function<bool(const std::string&)> open;
    {
        std::lock_guard lock(stateMutex);
        // Copied under the lock and called outside it, because the handler reaches
        // `handleOpenURL`, which takes the same non-recursive mutex.
        open = host.openURL;
    }
    // QQ's screen goes away as the application comes back.
    closePage();
    if (!open || !open(url)) {
        // The application did not take the answer: the authorisation cannot end otherwise.
        if (waiting_) failed(false);
    }
}

bool QQLoginClient::handleOpenURL(const std::string& url) {
    std::vector<QQLoginClient*> candidates;
    {
        std::lock_guard lock(stateMutex);
        // Copied so that `answer`, and the delegate callbacks it makes, run without the mutex
        // held.
        candidates = clients;
    }
    for (auto* client : candidates)
        if (client->answer(url)) return true;
    return false;
}

bool QQLoginClient::answer(const std::string& url) {
    const std::string prefix = returnScheme(appId_) + "://qzapp/authorize";
    // Answers only while an authorisation is waiting, so a repeated address returns false.
    if (!waiting_ || url.compare(0, prefix.size(), prefix) != 0) return false;
    const auto values = queryValues(url);
    const auto result = values.count("result") ? values.at("result") : std::string();
    // Cleared before the delegate runs, so a later `failed` or `returnToApplication` adds no
    // second callback.
    waiting_ = false;
    closePage();
    if (result == "success") {
        openId_ = nonEmpty(values, "openid");
        accessToken_ = nonEmpty(values, "access_token");
        if (delegate_) delegate_->tencentDidLogin();
    } else if (delegate_) {
        // A missing result, "fail" and any other value report a login that was not cancelled.
        delegate_->tencentDidNotLogin(result == "cancel");
    }
    return true;
}

void QQLoginClient::failed(bool noNetwork) {
    // Closes even when nothing is waiting, so a late page failure still takes the page away.
    closePage();
    if (!waiting_) return;
    waiting_ = false;
    if (!delegate_) return;
    if (noNetwork) delegate_->tencentDidNotNetWork();
    else delegate_->tencentDidNotLogin(false);
}

void QQLoginClient::closePage() {
    if (!page_) return;
    page_->removeFromSuperview();
    page_.reset();
}

std::shared_ptr<QQLoginPage> QQLoginClient::shownScreen() {
    std::lock_guard lock(stateMutex);
    // The first client in registration order whose page is still attached to a view.
    for (auto* client : clients)
        if (client->page_ && client->page_->superview()) return client->page_;
    return nullptr;
}

std::shared_ptr<LiteHtmlWebView> QQLoginClient::shownPage() {
    auto screen = shownScreen();
    if (!screen) return nullptr;
    // `webView()` returns a LiteHtmlWebView, so the static cast only restores the type that
    // `shared_from_this` loses.
    return std::static_pointer_cast<LiteHtmlWebView>(screen->webView().shared_from_this());
}

}  // namespace zt
