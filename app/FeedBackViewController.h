#pragma once
// The feedback screen ("问题反馈"): the feedback form, a web page, with a "提交" button that submits
// it through the page's own script; the page reports the result back through the bridge. The
// overlay over the page always ends: at the page's answer, at a failed page load, or after
// kAnswerTimeout with "请求失败", after which the page's late answer is ignored.

#include "FeedBackViewModel.h"
#include "ui/WebViewDelegate.h"
#include "services/ZTWebViewJSBridge.h"
#include "ui/BaseScreens.h"
#include "views/Button.h"

namespace zt {

class FeedBackViewController : public BaseViewController, public ZTWebViewJSBridgeDelegate {
public:
    static constexpr const char* kSubmitScript = "javascript:vmSuggestion.SubmitSuggestion()";
    static constexpr Duration kAnswerTimeout = PageAnswerWait::kTimeout;

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    // Asks the page to submit the form; nothing while the page's answer to the last submission is
    // awaited.
    void submit();
    // ZTWebViewJSBridgeDelegate: one text argument "1" means the feedback was received.
    void webviewJsBridge(ZTWebViewJSBridge& bridge, const std::string& method, const ValueArray& arguments) override;

    // Outlet, connected by the interface file.
    std::shared_ptr<WebView> webView;

    const std::shared_ptr<ZTWebViewJSBridge>& bridge() const { return bridge_; }
    const std::shared_ptr<Button>& submitButton() const { return submitButton_; }

private:
    std::shared_ptr<WebViewDelegate> webViewDelegate_;
    std::shared_ptr<ZTWebViewJSBridge> bridge_;
    std::shared_ptr<FeedBackViewModel> feedBackViewModel_;
    std::shared_ptr<Button> submitButton_;
    std::shared_ptr<PageAnswerWait> answerWait_;  // from a submission to the page's answer
};

}  // namespace zt
