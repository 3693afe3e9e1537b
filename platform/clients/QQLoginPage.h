#pragma once
// The stand-in QQ application's login screen: it covers the application's window the way QQ would
// come to the front, with a bar (its title and a cancel button) over a web view that shows QQ's
// authorisation page. The page is QQ's own: it may load pages of its own server only, and every
// address in the application's return scheme that it opens (the page's answer) goes to `answer`
// instead of being loaded. Each page that arrives gives the keys to its first field awaiting input.
// A page that cannot be loaded ends in `failed`; the cancel button in `cancelled`. Each handler is called from the main queue, outside the web view's callbacks, since
// it takes the page away. Main thread.

#include "views/View.h"

#include <functional>
#include <memory>
#include <string>

namespace zt {

class Button;
class Label;
class LiteHtmlWebView;
class WebViewNavigationDelegate;

class QQLoginPage : public View {
public:
    struct Handlers {
        std::function<void(const std::string& url)> answer;
        std::function<void()> cancelled;
        std::function<void(bool noNetwork)> failed;  // no answer from QQ's server, or an error page
    };
    // `returnScheme` in lower case, as "tencent386027514" (no "://").
    QQLoginPage(std::string returnScheme, Handlers handlers);
    ~QQLoginPage() override;

    // Covers `window` and loads `url` (http or https).
    void show(View& window, const std::string& url);

    LiteHtmlWebView& webView() { return *webView_; }
    Button& cancelButton() { return *cancel_; }

    void layoutSubviews() override;

    static constexpr double kBarHeight = 64;  // the status bar's 20 points and a 44-point bar

private:
    std::shared_ptr<View> bar_;
    std::shared_ptr<Label> title_;
    std::shared_ptr<Button> cancel_;
    std::shared_ptr<LiteHtmlWebView> webView_;
    std::shared_ptr<WebViewNavigationDelegate> navigation_;
};

}  // namespace zt
