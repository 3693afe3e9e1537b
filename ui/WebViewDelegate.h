#pragma once
// The web-view delegate of the account and feedback screens: the loading indicator on its view
// while a page loads, a toast when a load fails, and no navigation that the application did not
// start itself (link taps, form submissions, back and forward, reloads are refused). A failed load
// ends the indicator and the screen's wait for the page's answer, so no spinner stays over a blank
// page. A load while that wait runs (the page sending what it was asked to) shows no second
// overlay over the wait's; the end of a load takes away its own overlay alone.

#include "screens/Overlay.h"
#include "web/PageAnswerWait.h"
#include "web/WebView.h"

#include <memory>

namespace zt {

class WebViewDelegate : public WebViewNavigationDelegate {
public:
    explicit WebViewDelegate(std::weak_ptr<View> view) : view_(std::move(view)) {}

    // The screen's wait for its page's answer, ended by a failed load; its overlay covers the loads
    // meanwhile.
    void setAnswerWait(std::weak_ptr<PageAnswerWait> wait) { answerWait_ = std::move(wait); }

    bool shouldStartLoadWithRequest(WebView&, const std::string& url, WebNavigationType type) override;
    void webViewDidStartLoad(WebView&) override;
    void webViewDidFinishLoad(WebView&) override;
    void didFailLoadWithError(WebView&, const Error& error) override;

private:
    // Takes away the load's overlay, and no other: a wait's overlay is its wait's to take away.
    void hideLoadHub();

    std::weak_ptr<View> view_;
    std::shared_ptr<Overlay> loadHub_;  // of the load that runs
    std::weak_ptr<PageAnswerWait> answerWait_;
};

}  // namespace zt
