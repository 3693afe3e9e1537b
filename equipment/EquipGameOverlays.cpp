/*
 * Two overlays for the equipment game. EquipWebView shows the ranking web page in a fixed-size
 * centred frame, with a close button on its corner, and keeps navigation on that page's origin.
 * EquipCustomerAlertView shows a title and a message read from a JSON value above an image button,
 * in a panel that grows to fit the message. Each is built by a static factory that runs setup only
 * after the object is owned by a shared_ptr, because setup relies on shared_from_this.
 */
#include "equipment/EquipScreens.h"

#include "account/UserAccountManager.h"
#include "services/DeploymentProfile.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ImageUtility.h"
#include "ui/ScreenClass.h"

namespace zt {

// ---- the ranking page

std::string EquipWebView::rankingURL() {
    auto account = UserAccountManager::sharedUserAccountManager().account();
    // With no signed-in account the page is requested with uid 0.
    const long id = account ? static_cast<long>(account->accountId()) : 0;
    return DeploymentProfile::current().gameWebBase + "/tovs/appranking?color=white" + "&uid=" + std::to_string(id);
}

std::shared_ptr<EquipWebView> EquipWebView::make(const Rect& frame, std::shared_ptr<WebView> webView) {
    auto page = std::make_shared<EquipWebView>(frame);
    page->setBackgroundColor(K1Color());
    // setup calls shared_from_this, so it can only run here, after make_shared, and not from the
    // constructor.
    page->setup(std::move(webView));
    return page;
}

void EquipWebView::setup(std::shared_ptr<WebView> webView) {
    webView_ = std::move(webView);
    // The page is its own navigation delegate, so every load the web view starts is checked by
    // shouldStartLoadWithRequest.
    webView_->setDelegate(std::static_pointer_cast<WebViewNavigationDelegate>(
        std::static_pointer_cast<EquipWebView>(shared_from_this())));
    webView_->setBorderColor(C3Color());
    webView_->setBorderWidth(0.5);
    addSubview(webView_);
    closeButton_ = makeView<Button>();
    closeButton_->setImage(imageNamed("icon_equip_close"));
    // A weak capture, so the button's closure does not keep the page alive through page -> button
    // -> closure -> page.
    std::weak_ptr<EquipWebView> weak = std::static_pointer_cast<EquipWebView>(shared_from_this());
    closeButton_->onTap([weak] {
        if (auto page = weak.lock()) page->removeFromSuperview();
    });
    addSubview(closeButton_);
    setNeedsLayout();
    webView_->loadRequest(rankingURL());
}

void EquipWebView::layoutSubviews() {
    View::layoutSubviews();
    // The web view is a fixed 385 by 208 scaled box centred in the page, whatever the page's size.
    const Size size{scaledSize(385), scaledSize(208)};
    const Rect b = bounds();
    webView_->setFrame({b.midX() - size.width / 2, b.midY() - size.height / 2, size.width, size.height});
    const double close = scaledSize(21);
    // The close button is centred on the web view's top-right corner, so half of it hangs outside
    // the web frame.
    closeButton_->setFrame({webView_->frame().maxX() - close / 2, webView_->frame().minY() - close / 2, close, close});
}

bool EquipWebView::shouldStartLoadWithRequest(WebView&, const std::string& url, WebNavigationType) {
    // The allowed origin is recomputed from the current ranking URL on every request.
    const std::string home = originOf(rankingURL());
    // If the ranking URL yields no origin, every navigation is refused. Otherwise only URLs with
    // exactly that origin load. A link to another host returns false and stays on the ranking
    // page.
    return !home.empty() && originOf(url) == home;
}

void EquipWebView::webViewDidFinishLoad(WebView& webView) {
    // Runs after each finished load and turns off the long-press callout menu on the loaded
    // document.
    webView.stringByEvaluatingJavaScriptFromString("document.documentElement.style.webkitTouchCallout='none';");
}

// ---- the result popup

std::shared_ptr<EquipCustomerAlertView> EquipCustomerAlertView::initWithInfo(const Value& info, const Rect& frame) {
    auto popup = std::make_shared<EquipCustomerAlertView>(frame);
    // info_ must be stored before setup, because setup reads the title and message from it.
    popup->info_ = info;
    popup->setBackgroundColor(K1Color());
    popup->setup();
    return popup;
}

void EquipCustomerAlertView::setup() {
    // Yields an empty string when info is not an object, lacks the key, or holds a non-string
    // value there, so the labels never fail on bad input.
    auto text = [&](const char* key) {
        return info_.is_object() && info_.contains(key) && info_[key].is_string() ? info_[key].get<std::string>() : std::string();
    };
    contentView_ = makeView<View>();
    contentView_->setBackgroundColor(B3Color());
    contentView_->setBorderColor(C3Color());
    contentView_->setBorderWidth(0.5);
    titleLabel_ = makeView<Label>();
    titleLabel_->setFont(S8Font());
    titleLabel_->setTextColor(C1Color());
    titleLabel_->setTextAlignment(TextAlignment::Center);
    titleLabel_->setText(text("title"));
    messageLabel_ = makeView<Label>();
    messageLabel_->setFont(S8BoldFont());
    messageLabel_->setTextColor(C1Color());
    messageLabel_->setTextAlignment(TextAlignment::Center);
    // Zero lines means no limit. The message wraps by word, and its height is measured in
    // layoutSubviews.
    messageLabel_->setNumberOfLines(0);
    messageLabel_->setLineBreakMode(LineBreakMode::WordWrap);
    messageLabel_->setText(text("msg"));
    button_ = makeView<Button>();
    button_->setImage(imageNamed("icon_equip_orvantis1"));
    button_->setImage(imageNamed("icon_equip_orvantis2"), ControlState::Highlighted);
    contentView_->addSubview(titleLabel_);
    contentView_->addSubview(messageLabel_);
    contentView_->addSubview(button_);
    addSubview(contentView_);
    setNeedsLayout();
}

void EquipCustomerAlertView::layoutSubviews() {
    View::layoutSubviews();
    // The panel grows when the message needs more lines than its base height leaves.
    const double width = scaledSize(236);
    const double messageTop = scaledSize(35), buttonHeight = scaledSize(26), buttonBottom = scaledSize(9);
    const double messageHeight = messageLabel_->sizeThatFits({width, 0}).height;
    // The panel is at least 98 scaled points tall. Taking scaledSize as identity, a 40-point
    // message needs 35 + 40 + 26 + 9 + 6 = 116, so the panel grows to 116. A 20-point message
    // needs 96, so the panel stays at 98.
    const double height = std::max(scaledSize(98), messageTop + messageHeight + buttonHeight + buttonBottom + scaledSize(6));
    contentView_->setBounds({0, 0, width, height});
    contentView_->setCenter({bounds().midX(), bounds().midY()});
    const double titleWidth = scaledSize(130);
    titleLabel_->setFrame({(width - titleWidth) / 2, scaledSize(16), titleWidth, titleLabel_->font().metrics().lineHeight()});
    messageLabel_->setFrame({0, messageTop, width, messageHeight});
    const double buttonWidth = scaledSize(101);
    // The button is pinned 9 scaled points above the panel's bottom edge, so it follows the panel
    // as it grows.
    button_->setFrame({(width - buttonWidth) / 2, height - buttonBottom - buttonHeight, buttonWidth, buttonHeight});
}

}  // namespace zt
