#include "FeedBackViewController.h"

#include "AppDelegate.h"
#include "screens/NavigationController.h"
#include "ui/ColorCustom.h"
#include "ui/FontCustom.h"
#include "ui/ScreenClass.h"
#include "ui/ViewControllerUtility.h"
#include "ui/ViewUtility.h"
#include "foundation/StringTable.h"

namespace zt {

void FeedBackViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    if (auto* navigation = navigationController()) navigation->navigationBar().setTranslucent(false);
    configTitleViewForNavigationBar(*this, localizedString("问题反馈"), "");

    auto self = std::static_pointer_cast<FeedBackViewController>(shared_from_this());
    webViewDelegate_ = std::make_shared<WebViewDelegate>(view());
    bridge_ = WebViewJsBridge::bridgeForWebView<ZTWebViewJSBridge>(webView, webViewDelegate_);
    bridge_->setDelegate(std::static_pointer_cast<ZTWebViewJSBridgeDelegate>(self));

    submitButton_ = std::make_shared<Button>(Rect{0, 0, scaledSize(52), scaledSize(22)});
    submitButton_->setTitle(localizedString("提交"));
    submitButton_->setTitleColor(T6Color());
    submitButton_->setTitleFont(S8Font());
    submitButton_->setBackgroundColor(C3Color());
    submitButton_->setCornerRadius(5);
    std::weak_ptr<FeedBackViewController> weakSelf = self;
    submitButton_->onTap([weakSelf] {
        if (auto screen = weakSelf.lock()) screen->submit();
    });
    navigationItem().setRightBarButtonItem(std::make_shared<BarButtonItem>(submitButton_));

    feedBackViewModel_ = std::make_shared<FeedBackViewModel>();
    setViewModel(feedBackViewModel_);
    if (webView) webView->loadRequest(feedBackViewModel_->feedBackRequest());
}

void FeedBackViewController::viewWillDisappear(bool animated) {
    if (answerTimer_) answerTimer_->invalidate();
    answerTimer_.reset();
    BaseViewController::viewWillDisappear(animated);
}

void FeedBackViewController::submit() {
    showLoadingHubOnView(*view());
    if (answerTimer_) answerTimer_->invalidate();
    std::weak_ptr<FeedBackViewController> weakSelf = std::static_pointer_cast<FeedBackViewController>(shared_from_this());
    answerTimer_ = DispatchTimer::scheduleOnMain(kAnswerTimeout, false, [weakSelf] {
        auto self = weakSelf.lock();
        if (!self || !self->answerTimer_) return;
        self->answerTimer_.reset();
        hideHubForView(*self->view());
        alertMessageOnWindow(localizedString("请求失败"));
    });
    bridge_->excuteJSWithObj("", kSubmitScript);
}

void FeedBackViewController::webviewJsBridge(ZTWebViewJSBridge& bridge, const std::string&, const ValueArray& arguments) {
    if (&bridge != bridge_.get() || arguments.size() != 1) return;
    if (answerTimer_) answerTimer_->invalidate();
    answerTimer_.reset();
    hideHubForView(*view());
    const auto& result = arguments.front();
    if (!result.is_string()) return;
    const auto& text = result.get<std::string>();
    // The text's integer value, as the page writes it ("1").
    if (std::atol(text.c_str()) != 1) return;
    alertMessageOnWindow(localizedString("反馈成功"));
    if (AppDelegate::hasSharedDelegate()) AppDelegate::sharedDelegate().resetCenterViewController(true);
}

}  // namespace zt
