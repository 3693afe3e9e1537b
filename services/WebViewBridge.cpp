// The page bridge and its account-screen subclass.

#include "foundation/AppDirectories.h"
#include "foundation/AtomicFile.h"
#include "foundation/PercentEncoding.h"
#include "services/DeploymentProfile.h"
#include "services/StringUtility.h"
#include "services/ZTWebViewJSBridge.h"

#include <algorithm>

namespace zt {

namespace {

// "scheme://host[:port]" of an address; empty when it has none.
std::string originOf(const std::string& url) {
    auto scheme = url.find("://");
    if (scheme == std::string::npos) return {};
    auto end = url.find_first_of("/?#", scheme + 3);
    return url.substr(0, end);
}

}  // namespace

// --- WebViewJsBridge ---

WebViewJsBridge::~WebViewJsBridge() {
    // Clears the view's delegate only while the view still exists, so it no longer reaches this
    // bridge.
    if (auto view = webView_.lock()) view->setDelegate({});
}

void WebViewJsBridge::attach(const std::shared_ptr<WebView>& webView,
                             const std::shared_ptr<WebViewNavigationDelegate>& webViewDelegate) {
    webView_ = webView;
    webViewDelegate_ = webViewDelegate;
    // weak_from_this needs the bridge to be owned by a shared_ptr already, which bridgeForWebView
    // ensures by calling this after make_shared.
    if (webView) webView->setDelegate(weak_from_this());
}

// Compares addresses, not contents; events of any other view are passed through or ignored by the
// callers below.
bool WebViewJsBridge::mine(const WebView& webView) const { return webView_.lock().get() == &webView; }

void WebViewJsBridge::excuteJSWithObj(const std::string& object, const std::string& function) {
    auto view = webView_.lock();
    if (!view) return;
    view->stringByEvaluatingJavaScriptFromString(object.empty() ? function : object + "." + function);
}

std::optional<WebViewJsBridge::Call> WebViewJsBridge::parseCall(const std::string& url) {
    if (url.rfind("jscall:", 0) != 0) return std::nullopt;
    // The operation runs to the second ":"; the arguments are all the rest, colons included.
    auto nameEnd = url.find(':', 7);
    if (nameEnd == std::string::npos) return std::nullopt;
    // Example: "jscall:SuggestCallBack:%7B%220%22%3A1%7D" gives operation "SuggestCallBack" and,
    // once decoded to {"0":1}, arguments [1].
    Call call{url.substr(7, nameEnd - 7), {}};
    auto decoded = percentDecode(url.substr(nameEnd + 1));
    if (!decoded) return std::nullopt;
    auto object = jsonStringToDictionary(*decoded);
    if (!object || !object->is_object()) return std::nullopt;
    // An object of n members must have exactly the keys "0" to "n-1", which also fixes the
    // argument order; {"1":x} alone fails because "0" is missing.
    for (std::size_t i = 0; i < object->size(); ++i) {
        auto found = object->find(std::to_string(i));
        if (found == object->end()) return std::nullopt;
        call.arguments.push_back(*found);
    }
    return call;
}

bool WebViewJsBridge::pageMayCall() const {
    // Both sides are cut to their origin, so any path on the allowed server matches; an empty
    // allowed origin refuses every call.
    const std::string allowed = originOf(allowedOrigin_.empty() ? DeploymentProfile::current().webBase : allowedOrigin_);
    return !allowed.empty() && originOf(pageURL_) == allowed;
}

bool WebViewJsBridge::shouldStartLoadWithRequest(WebView& webView, const std::string& url, WebNavigationType type) {
    if (!mine(webView)) return true;
    // This prefix test is looser than parseCall's, so any "jscall" address is kept from loading
    // even when it cannot be read, is not allowed or has no arguments.
    if (url.rfind("jscall", 0) == 0) {
        auto call = parseCall(url);
        auto operations = pageOperations();
        if (call && !call->arguments.empty() && pageMayCall() &&
            std::find(operations.begin(), operations.end(), call->operation) != operations.end()) {
            callOperation(call->operation, call->arguments);
        }
        return false;
    }
    auto forward = webViewDelegate_.lock();
    bool allowed = forward ? forward->shouldStartLoadWithRequest(webView, url, type) : true;
    // pageURL_ follows each navigation the delegate lets through, redirects included; this is what
    // pageMayCall judges.
    if (allowed) pageURL_ = url;
    return allowed;
}

void WebViewJsBridge::webViewDidStartLoad(WebView& webView) {
    if (!mine(webView)) return;
    if (auto forward = webViewDelegate_.lock()) forward->webViewDidStartLoad(webView);
}

void WebViewJsBridge::webViewDidFinishLoad(WebView& webView) {
    if (!mine(webView)) return;
    // Injects only when the page lacks an object window.external; a page that already has one
    // keeps it.
    if (webView.stringByEvaluatingJavaScriptFromString("typeof window.external == 'object'") != "true") {
        std::string names;
        // Builds a quoted comma list, e.g. "OnCallLocalFunction","SuggestCallBack" for the
        // subclass below.
        for (const auto& operation : pageOperations()) names += (names.empty() ? "\"" : ",\"") + operation + "\"";
        auto path = AppDirectories::pathForResource("WebViewJsBridge", "js");
        auto script = path ? readFile(*path) : std::nullopt;
        if (script) {
            auto at = script->find("%@");
            // Only the first "%@" is filled; a missing resource or file skips the injection but
            // the event is still forwarded.
            if (at != std::string::npos) script->replace(at, 2, names);
            webView.stringByEvaluatingJavaScriptFromString(*script);
        }
    }
    if (auto forward = webViewDelegate_.lock()) forward->webViewDidFinishLoad(webView);
}

void WebViewJsBridge::didFailLoadWithError(WebView& webView, const Error& error) {
    if (!mine(webView)) return;
    if (auto forward = webViewDelegate_.lock()) forward->didFailLoadWithError(webView, error);
}

// --- ZTWebViewJSBridge ---

void ZTWebViewJSBridge::callOperation(const std::string& operation, const ValueArray& arguments) {
    // Any other name is dropped.
    if (operation == "OnCallLocalFunction") OnCallLocalFunction(arguments);
    else if (operation == "SuggestCallBack") SuggestCallBack(arguments);
}

void ZTWebViewJSBridge::tell(const std::string& operation, const ValueArray& arguments) {
    // A delegate that has gone makes the call a no-op.
    if (auto delegate = delegate_.lock()) delegate->webviewJsBridge(*this, operation, arguments);
}

}  // namespace zt
