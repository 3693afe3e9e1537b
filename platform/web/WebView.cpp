/*
 * Implements the delegate plumbing shared by every web view, and the test double. Each event
 * helper locks the weakly held delegate anew, so a delegate that is gone is skipped, and with no
 * delegate every navigation may go on. The fake view runs each load through the same steps a real
 * one would (ask, record, start) and leaves finishing or failing to the test.
 */
#include "web/WebView.h"

#include <algorithm>
#include <cctype>

namespace zt {

std::string originOf(const std::string& url) {
    auto scheme = url.find("://");
    if (scheme == std::string::npos) return {};
    std::string origin = url.substr(0, url.find_first_of("/?#", scheme + 3));
    std::transform(origin.begin(), origin.end(), origin.begin(), [](unsigned char c) { return std::tolower(c); });
    return origin;
}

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

// A refused load leaves no trace: nothing recorded, no page address, no start event.
void FakeWebView::loadRequest(const std::string& url) {
    if (!shouldStart(url, WebNavigationType::Other)) return;
    loadedURLs_.push_back(url);
    setPageURL(url);  // the page as asked for, unless the test says it ended elsewhere
    didStart();
}

void FakeWebView::loadHTMLString(const std::string&, const std::string& baseURL) {
    if (!shouldStart(baseURL, WebNavigationType::Other)) return;
    loadedURLs_.push_back(baseURL);
    setPageURL(baseURL);
    didStart();
}

std::string FakeWebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    scripts_.push_back(script);
    return "";
}

// Unlike the loads above, the page address is not changed here; finishLoadAt sets it.
bool FakeWebView::navigate(const std::string& url, WebNavigationType type) {
    if (!shouldStart(url, type)) return false;
    loadedURLs_.push_back(url);
    didStart();
    return true;
}

}  // namespace zt
