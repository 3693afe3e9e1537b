/*
 * Runs the feedback screen. The view model's page address is loaded into the web view, the submit
 * button asks the page's script to submit, and the page's answer arrives through the bridge. A
 * PageAnswerWait, shared with the web view's delegate, spans each submission and its answer and
 * shows a loading overlay while it waits.
 */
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
    // Held weakly so the wait's overlay handler does not keep the view alive; once the view is
    // gone, the handler shows nothing and returns an empty hider.
    std::weak_ptr<View> page = view();
    answerWait_ = std::make_shared<PageAnswerWait>(PageAnswerWait::Handlers{
        [page] {
            auto v = page.lock();
            return v ? hubHider(showLoadingHubOnView(*v)) : std::function<void()>();
        },
        [] { alertMessageOnWindow(localizedString("请求失败")); }});
    webViewDelegate_ = std::make_shared<WebViewDelegate>(view());
    webViewDelegate_->setAnswerWait(answerWait_);
    bridge_ = WebViewJsBridge::bridgeForWebView<ZTWebViewJSBridge>(webView, webViewDelegate_);
    bridge_->setDelegate(std::static_pointer_cast<ZTWebViewJSBridgeDelegate>(self));

    submitButton_ = std::make_shared<Button>(Rect{0, 0, scaledSize(52), scaledSize(22)});
    submitButton_->setTitle(localizedString("提交"));
    submitButton_->setTitleColor(T6Color());
    submitButton_->setTitleFont(S8Font());
    submitButton_->setBackgroundColor(C3Color());
    submitButton_->setCornerRadius(5);
    std::weak_ptr<FeedBackViewController> weakSelf = self;
    // A weak capture, because the screen owns the button and the button owns this closure; a
    // strong capture would keep the screen alive through its own button.
    submitButton_->onTap([weakSelf] {
        if (auto screen = weakSelf.lock()) screen->submit();
    });
    navigationItem().setRightBarButtonItem(std::make_shared<BarButtonItem>(submitButton_));

    feedBackViewModel_ = std::make_shared<FeedBackViewModel>();
    setViewModel(feedBackViewModel_);
    // The request is loaded only when the interface file connected the outlet; without it the
    // screen shows no page.
    if (webView) webView->loadRequest(feedBackViewModel_->feedBackRequest());
}

void FeedBackViewController::viewWillDisappear(bool animated) {
    // Ending the wait here takes its overlay away before the screen goes.
    if (answerWait_) answerWait_->end();
    BaseViewController::viewWillDisappear(animated);
}

void FeedBackViewController::submit() {
    // One submission at a time: the page is already sending one, and a second would send it again.
    if (answerWait_->isWaiting()) return;
    answerWait_->begin();
    bridge_->excuteJSWithObj("", kSubmitScript);
}

void FeedBackViewController::webviewJsBridge(ZTWebViewJSBridge& bridge, const std::string&, const ValueArray& arguments) {
    // Only this screen's bridge with exactly one argument counts; any other call leaves the wait
    // running.
    if (&bridge != bridge_.get() || arguments.size() != 1) return;
    // After "请求失败" or a failed load the user has been told it failed: a late answer is dropped.
    // The answer ends the wait, which takes its overlay away.
    if (!answerWait_->answer()) return;
    const auto& result = arguments.front();
    if (!result.is_string()) return;
    const auto& text = result.get<std::string>();
    // The text's integer value, as the page writes it ("1").
    if (std::atol(text.c_str()) != 1) return;
    alertMessageOnWindow(localizedString("反馈成功"));
    // On success, the centre goes back to the main tab bar, animated.
    if (AppDelegate::hasSharedDelegate()) AppDelegate::sharedDelegate().resetCenterViewController(true);
}

}  // namespace zt
