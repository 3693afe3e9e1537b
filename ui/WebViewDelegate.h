#pragma once
// The web-view delegate of the account and feedback screens: the loading indicator on its view
// while a page loads, a toast when a load fails, and no navigation that the application did not
// start itself (link taps, form submissions, back and forward, reloads are refused).

#include "web/WebView.h"

#include <memory>

namespace zt {

class WebViewDelegate : public WebViewNavigationDelegate {
public:
    explicit WebViewDelegate(std::weak_ptr<View> view) : view_(std::move(view)) {}

    bool shouldStartLoadWithRequest(WebView&, const std::string& url, WebNavigationType type) override;
    void webViewDidStartLoad(WebView&) override;
    void webViewDidFinishLoad(WebView&) override;
    void didFailLoadWithError(WebView&, const Error& error) override;

private:
    std::weak_ptr<View> view_;
};

}  // namespace zt
