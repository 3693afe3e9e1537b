#pragma once
// A view that shows web pages. It loads a request or HTML text with a base address, tells its
// delegate when a load starts, finishes or fails, and asks the delegate before every navigation
// (the application's own loads are "other"; a tapped link is "link clicked", with its address as
// the page wrote it). No page script runs: evaluating a script answers "".
//
// LiteHtmlWebView (LiteHtmlWebView.h) draws pages; FakeWebView (below) records what it was asked,
// for tests.

#include "foundation/Error.h"
#include "views/View.h"

#include <memory>
#include <string>
#include <vector>

namespace zt {

// "scheme://host[:port]" of an address, in lower case: what decides whether two pages share an
// origin. Empty for an address without one.
std::string originOf(const std::string& url);

enum class WebNavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

class WebView;

class WebViewNavigationDelegate {
public:
    virtual ~WebViewNavigationDelegate() = default;
    virtual bool shouldStartLoadWithRequest(WebView&, const std::string& /*url*/, WebNavigationType) { return true; }
    virtual void webViewDidStartLoad(WebView&) {}
    virtual void webViewDidFinishLoad(WebView&) {}
    virtual void didFailLoadWithError(WebView&, const Error&) {}
};

class WebView : public View {
public:
    using View::View;

    // Held weakly.
    void setDelegate(std::weak_ptr<WebViewNavigationDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<WebViewNavigationDelegate> delegate() const { return delegate_.lock(); }

    // Loads `url` (http or https), after asking the delegate (as "other").
    virtual void loadRequest(const std::string& url) = 0;
    // Shows `html`; relative addresses resolve against `baseURL`.
    virtual void loadHTMLString(const std::string& html, const std::string& baseURL) = 0;
    // No script runs here: always "".
    virtual std::string stringByEvaluatingJavaScriptFromString(const std::string& script) = 0;
    // The address of the page shown: where it came from after any redirects, not the one asked
    // for; empty until a page has arrived.
    const std::string& pageURL() const { return pageURL_; }

protected:
    void setPageURL(std::string url) { pageURL_ = std::move(url); }
    // Asks the delegate; true when the navigation may go on.
    bool shouldStart(const std::string& url, WebNavigationType type);
    void didStart();
    void didFinish();
    void didFail(const Error& error);

private:
    std::weak_ptr<WebViewNavigationDelegate> delegate_;
    std::string pageURL_;
};

// For tests: records the loads and the scripts, and lets a test inject navigations and outcomes.
class FakeWebView : public WebView {
public:
    using WebView::WebView;

    void loadRequest(const std::string& url) override;
    void loadHTMLString(const std::string& html, const std::string& baseURL) override;
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script) override;

    // A navigation as the page would start it; returns whether the delegate let it go.
    bool navigate(const std::string& url, WebNavigationType type = WebNavigationType::LinkClicked);
    void finishLoad() { didFinish(); }
    // The load ends on another address, as after a redirect.
    void finishLoadAt(const std::string& finalURL) {
        setPageURL(finalURL);
        didFinish();
    }
    void failLoad(const Error& error) { didFail(error); }

    const std::vector<std::string>& loadedURLs() const { return loadedURLs_; }
    const std::vector<std::string>& evaluatedScripts() const { return scripts_; }

private:
    std::vector<std::string> loadedURLs_;
    std::vector<std::string> scripts_;
};

}  // namespace zt
