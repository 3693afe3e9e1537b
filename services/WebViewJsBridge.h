#pragma once
// The bridge between a web page and the application. Pages call the application only through
// links of the form "jscall:<operation>:<percent-encoded JSON {"0": a0, "1": a1, ...}>": the
// bridge takes those navigations before anyone else, refuses them (the page stays) and calls the
// operation when the page may call it. After each finished load it injects the page-side script
// (the resource "WebViewJsBridge.js") unless the page already has its "external" object; no page
// script runs on this platform, so that script does nothing here.
//
// Only the operations a subclass offers (pageOperations()) can be called, and only by a page of
// the allowed origin (the deployment's web server) or by HTML the application loaded itself; the
// origin is that of the page shown, after redirects, not of the address the application asked for.
// Everything else goes to the web-view delegate it was made with.

#include "foundation/Value.h"
#include "web/WebView.h"

#include <memory>
#include <string>
#include <vector>

namespace zt {

class WebViewJsBridge : public WebViewNavigationDelegate, public std::enable_shared_from_this<WebViewJsBridge> {
public:
    // A bridge of class `Bridge` for `webView` (which it becomes the delegate of), forwarding load
    // events to `webViewDelegate`. Both are held weakly.
    template <class Bridge = WebViewJsBridge>
    static std::shared_ptr<Bridge> bridgeForWebView(const std::shared_ptr<WebView>& webView,
                                                    const std::shared_ptr<WebViewNavigationDelegate>& webViewDelegate) {
        auto bridge = std::make_shared<Bridge>();
        bridge->attach(webView, webViewDelegate);
        return bridge;
    }
    ~WebViewJsBridge() override;

    // Evaluates "<object>.<function>", or the function alone for an empty object name.
    void excuteJSWithObj(const std::string& object, const std::string& function);

    // Pages from this origin ("scheme://host[:port]") may call; empty: the deployment's web base.
    void setAllowedOrigin(std::string origin) { allowedOrigin_ = std::move(origin); }

    // The operations pages may call, in the order the page script lists them.
    virtual std::vector<std::string> pageOperations() const { return {}; }

    bool shouldStartLoadWithRequest(WebView& webView, const std::string& url, WebNavigationType type) override;
    void webViewDidStartLoad(WebView& webView) override;
    void webViewDidFinishLoad(WebView& webView) override;
    void didFailLoadWithError(WebView& webView, const Error& error) override;

    // The operation and argument list of a call link; nothing for another address or a call
    // that cannot be read (no arguments object, a missing key "0".."n-1").
    struct Call {
        std::string operation;
        ValueArray arguments;
    };
    static std::optional<Call> parseCall(const std::string& url);

protected:
    // Runs a page's call of one of pageOperations() with a non-empty argument list.
    virtual void callOperation(const std::string& operation, const ValueArray& arguments) = 0;

private:
    void attach(const std::shared_ptr<WebView>& webView, const std::shared_ptr<WebViewNavigationDelegate>& webViewDelegate);
    bool mine(const WebView& webView) const;
    bool pageMayCall() const;

    std::weak_ptr<WebView> webView_;
    std::weak_ptr<WebViewNavigationDelegate> webViewDelegate_;
    std::string allowedOrigin_;
};

}  // namespace zt
