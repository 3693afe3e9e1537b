#include "web/WebView.h"

namespace zt {

bool WebView::shouldStart(const std::string& url, WebNavigationType type) {
    auto current = delegate();
    return !current || current->shouldStartLoadWithRequest(*this, url, type);
}

void WebView::didStart() {
    if (auto current = delegate()) current->webViewDidStartLoad(*this);
}

void WebView::didFinish() {
    if (auto current = delegate()) current->webViewDidFinishLoad(*this);
}

void WebView::didFail(const Error& error) {
    if (auto current = delegate()) current->didFailLoadWithError(*this, error);
}

void FakeWebView::loadRequest(const std::string& url) {
    if (!shouldStart(url, WebNavigationType::Other)) return;
    loadedURLs_.push_back(url);
    didStart();
}

void FakeWebView::loadHTMLString(const std::string&, const std::string& baseURL) {
    if (!shouldStart(baseURL, WebNavigationType::Other)) return;
    loadedURLs_.push_back(baseURL);
    didStart();
}

std::string FakeWebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    scripts_.push_back(script);
    return "";
}

bool FakeWebView::navigate(const std::string& url, WebNavigationType type) {
    if (!shouldStart(url, type)) return false;
    loadedURLs_.push_back(url);
    didStart();
    return true;
}

}  // namespace zt
