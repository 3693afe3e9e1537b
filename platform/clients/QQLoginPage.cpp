#include "QQLoginPage.h"

#include "foundation/DispatchQueue.h"
#include "views/Button.h"
#include "views/Label.h"
#include "views/TextField.h"
#include "web/LiteHtmlWebView.h"
#include "web/PageAnswerWait.h"

namespace zt {

namespace {

// What the page may do: load its own server's pages while the application waits for its answer,
// and answer once. The wait has no time-out: the user signs in on the page at their own pace.
class PageNavigation : public WebViewNavigationDelegate {
public:
    PageNavigation(std::string returnScheme, QQLoginPage::Handlers handlers)
        : returnPrefix_(std::move(returnScheme) + "://"), handlers_(std::move(handlers)), wait_(PageAnswerWait::Handlers{}, std::nullopt) {}

    void setOrigin(std::string origin) {
        origin_ = std::move(origin);
        wait_.begin();
    }

    bool shouldStartLoadWithRequest(WebView&, const std::string& url, WebNavigationType) override {
        if (originOf(url).starts_with(returnPrefix_)) {
            if (wait_.isWaiting() && wait_.answer()) {
                DispatchQueue::main()->async([answer = handlers_.answer, url] {
                    if (answer) answer(url);
                });
            }
            return false;
        }
        return wait_.isWaiting() && !origin_.empty() && originOf(url) == origin_;
    }

    // Each page of the form opens with the keys going to its first field that waits for input (the
    // number, or the password where the page gives the number back), so that typing is not lost.
    void webViewDidFinishLoad(WebView& view) override {
        auto* page = dynamic_cast<LiteHtmlWebView*>(&view);
        if (!page || !wait_.isWaiting()) return;
        std::shared_ptr<View> first;
        for (const auto& field : page->fields()) {
            if (field.editor->isHidden()) continue;
            auto* text = dynamic_cast<TextField*>(field.editor.get());
            if (!first) first = field.editor;
            if (text && text->text().empty()) {
                first = field.editor;
                break;
            }
        }
        if (first) first->becomeFirstResponder();
    }

    void didFailLoadWithError(WebView&, const Error& error) override {
        if (!wait_.isWaiting()) return;
        wait_.pageFailed();
        // The web view names its own failures (an error page); any other is the network's.
        const bool noNetwork = error.domain() != "zt.web";
        DispatchQueue::main()->async([failed = handlers_.failed, noNetwork] {
            if (failed) failed(noNetwork);
        });
    }

private:
    std::string returnPrefix_;
    QQLoginPage::Handlers handlers_;
    std::string origin_;
    PageAnswerWait wait_;
};

}  // namespace

QQLoginPage::QQLoginPage(std::string returnScheme, Handlers handlers) {
    setBackgroundColor(Color::white());
    setAutoresizingMask(Autoresizing::FlexibleSize);

    bar_ = std::make_shared<View>();
    bar_->setBackgroundColor(Color::rgb255(0x12, 0xB7, 0xF5));
    addSubview(bar_);
    title_ = std::make_shared<Label>();
    title_->setText("QQ登录");
    title_->setFont(Font::boldSystem(17));
    title_->setTextColor(Color::white());
    title_->setTextAlignment(TextAlignment::Center);
    bar_->addSubview(title_);
    cancel_ = std::make_shared<Button>();
    cancel_->setTitle("取消");
    cancel_->setGoesBack(true);
    cancel_->setTitleFont(Font::system(16));
    cancel_->setTitleColor(Color::white());
    cancel_->addTarget(ControlEvent::TouchUpInside, [cancelled = handlers.cancelled](Control&) {
        DispatchQueue::main()->async([cancelled] {
            if (cancelled) cancelled();
        });
    });
    bar_->addSubview(cancel_);

    webView_ = std::make_shared<LiteHtmlWebView>();
    addSubview(webView_);
    navigation_ = std::make_shared<PageNavigation>(std::move(returnScheme), std::move(handlers));
    webView_->setDelegate(navigation_);
}

QQLoginPage::~QQLoginPage() = default;

void QQLoginPage::show(View& window, const std::string& url) {
    setFrame(window.bounds());
    window.addSubview(shared_from_this());
    layoutIfNeeded();
    static_cast<PageNavigation&>(*navigation_).setOrigin(originOf(url));
    webView_->loadRequest(url);
}

void QQLoginPage::layoutSubviews() {
    const Rect area = bounds();
    bar_->setFrame({{0, 0}, {area.size.width, kBarHeight}});
    const double row = kBarHeight - 20;
    cancel_->setFrame({{8, 20}, {52, row}});
    title_->setFrame({{68, 20}, {std::max(0.0, area.size.width - 136), row}});
    webView_->setFrame({{0, kBarHeight}, {area.size.width, std::max(0.0, area.size.height - kBarHeight)}});
}

}  // namespace zt
