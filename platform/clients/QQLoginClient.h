#pragma once
// The QQ open-platform login client. This stand-in plays the QQ application: authorising brings
// QQ's login screen (QQLoginPage) over the application's window, showing QQ's authorisation page,
// which the local server serves. The page asks the QQ member's number and password; its answer
// (and the screen's cancel) goes back the way QQ returns to an application: QQ opens the address
// "tencent<application id>://qzapp/authorize?result=success&openid=...&access_token=..." (or
// "result=cancel", "result=fail") through the application's open-URL handler, which hands it to
// handleOpenURL; the client then keeps the open id and access token and calls one delegate callback.
// A page that cannot be loaded ends the authorisation as "no network".
//
// A script, ZT_QQ_SCRIPT or setScript, decides what the platform does for a run:
//   installed (the default)   QQ is installed with single sign-on; authorising shows the page
//   not-installed, no-sso     the class tests fail (the application shows no QQ button)
//   cancel, fail              QQ answers at once, without its page, through the application's URL
//   no-network                the no-network callback follows at once
// Main thread.

#include <memory>
#include <optional>
#include <functional>
#include <string>
#include <vector>

namespace zt {

class LiteHtmlWebView;
class QQLoginPage;
class View;

// The client's callbacks; each authorisation ends in exactly one of them.
class QQLoginClientDelegate {
public:
    virtual ~QQLoginClientDelegate() = default;
    virtual void tencentDidLogin() {}
    virtual void tencentDidNotLogin(bool /*cancelled*/) {}
    virtual void tencentDidNotNetWork() {}
};

class QQLoginClient {
public:
    // The delegate must outlive the client.
    QQLoginClient(std::string appId, QQLoginClientDelegate* delegate);
    ~QQLoginClient();
    QQLoginClient(const QQLoginClient&) = delete;
    QQLoginClient& operator=(const QQLoginClient&) = delete;

    // The class tests: QQ is installed; it supports single sign-on.
    static bool iphoneQQInstalled();
    static bool iphoneQQSupportSSOLogin();

    // Where QQ's authorisation page is served ("http://host:port/qq/authorize").
    void setAuthorizePageAddress(std::string address) { pageAddress_ = std::move(address); }
    // Starts an authorisation for `permissions`; false when it cannot start (QQ missing and no
    // browser allowed).
    bool authorize(const std::vector<std::string>& permissions, bool inSafari);
    // What the last successful authorisation handed back.
    const std::optional<std::string>& openId() const { return openId_; }
    const std::optional<std::string>& accessToken() const { return accessToken_; }

    // An address the application was opened with; true when it is an answer a client was waiting for.
    static bool handleOpenURL(const std::string& url);

    // How the stand-in QQ reaches the application, as the phone's system would: the window its
    // screen covers, and the application's open-URL handler. The application sets it at launch.
    struct Host {
        std::function<View*()> window;
        std::function<bool(const std::string& url)> openURL;
    };
    static void setHost(Host host);

    // QQ's authorisation page while it is on screen (tests and the headless tour answer it).
    static std::shared_ptr<LiteHtmlWebView> shownPage();
    static std::shared_ptr<QQLoginPage> shownScreen();

    static std::string script();
    static void setScript(std::string script);

private:
    bool answer(const std::string& url);
    // Runs `step` from the main queue, unless the client is gone by then.
    void later(std::function<void(QQLoginClient&)> step);
    // Hands `url` to the application the way QQ returns to it.
    void returnToApplication(const std::string& url);
    void closePage();
    void failed(bool noNetwork);

    std::string appId_;
    QQLoginClientDelegate* delegate_;
    std::string pageAddress_;
    bool waiting_ = false;
    std::optional<std::string> openId_, accessToken_;
    std::shared_ptr<QQLoginPage> page_;
    std::shared_ptr<QQLoginClient*> self_ = std::make_shared<QQLoginClient*>(this);
};

}  // namespace zt
