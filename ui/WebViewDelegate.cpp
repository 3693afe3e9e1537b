#include "ui/WebViewDelegate.h"

#include "ui/ViewUtility.h"

#include <utility>

namespace zt {

bool WebViewDelegate::shouldStartLoadWithRequest(WebView&, const std::string&, WebNavigationType type) {
    return type == WebNavigationType::Other;
}

void WebViewDelegate::webViewDidStartLoad(WebView&) {
    // While the screen waits for the page's answer, the wait's overlay stands for the load's.
    if (auto wait = answerWait_.lock(); wait && wait->isWaiting()) return;
    auto view = view_.lock();
    if (!view) return;
    hideLoadHub();  // a load that replaces one still running keeps one overlay
    loadHub_ = showLoadingHubOnView(*view);
}

void WebViewDelegate::webViewDidFinishLoad(WebView&) { hideLoadHub(); }

void WebViewDelegate::didFailLoadWithError(WebView&, const Error& error) {
    hideLoadHub();
    if (auto wait = answerWait_.lock()) wait->pageFailed();
    alertMessageOnWindow(error.message());
}

void WebViewDelegate::hideLoadHub() { hideHubOnWindow(std::exchange(loadHub_, nullptr)); }

}  // namespace zt
