#include "ui/WebViewDelegate.h"

#include "ui/ViewUtility.h"

namespace zt {

bool WebViewDelegate::shouldStartLoadWithRequest(WebView&, const std::string&, WebNavigationType type) {
    return type == WebNavigationType::Other;
}

void WebViewDelegate::webViewDidStartLoad(WebView&) {
    // While the screen waits for the page's answer, the wait's overlay stands for the load's.
    if (auto wait = answerWait_.lock(); wait && wait->isWaiting()) return;
    if (auto view = view_.lock()) showLoadingHubOnView(*view);
}

void WebViewDelegate::webViewDidFinishLoad(WebView&) {
    if (auto view = view_.lock()) hideHubForView(*view);
}

void WebViewDelegate::didFailLoadWithError(WebView&, const Error& error) {
    if (auto view = view_.lock()) hideHubForView(*view);
    if (auto wait = answerWait_.lock()) wait->pageFailed();
    alertMessageOnWindow(error.message());
}

}  // namespace zt
