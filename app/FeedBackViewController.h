#pragma once
// The feedback screen ("问题反馈"): the feedback form, a web page, with a "提交" button that submits
// it through the page's own script; the page reports the result back through the bridge. No page
// script runs on this platform, so the form cannot submit here; the page's own link can report.

#include "FeedBackViewModel.h"
#include "services/WebViewDelegate.h"
#include "services/ZTWebViewJSBridge.h"
#include "ui/BaseScreens.h"
#include "views/Button.h"

namespace zt {

class FeedBackViewController : public BaseViewController, public ZTWebViewJSBridgeDelegate {
public:
    static constexpr const char* kSubmitScript = "javascript:vmSuggestion.SubmitSuggestion()";

    void viewDidLoad() override;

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
};

}  // namespace zt
