#pragma once
// The bridge of the account and feedback pages: the page may call "OnCallLocalFunction" and
// "SuggestCallBack", both handed to the delegate (the screen) with the argument list.

#include "services/WebViewJsBridge.h"

namespace zt {

class ZTWebViewJSBridge;

class ZTWebViewJSBridgeDelegate {
public:
    virtual ~ZTWebViewJSBridgeDelegate() = default;
    virtual void webviewJsBridge(ZTWebViewJSBridge& bridge, const std::string& method, const ValueArray& arguments) = 0;
};

class ZTWebViewJSBridge : public WebViewJsBridge {
public:
    void setDelegate(std::weak_ptr<ZTWebViewJSBridgeDelegate> delegate) { delegate_ = std::move(delegate); }

    std::vector<std::string> pageOperations() const override { return {"OnCallLocalFunction", "SuggestCallBack"}; }
    void OnCallLocalFunction(const ValueArray& arguments) { tell("OnCallLocalFunction", arguments); }
    void SuggestCallBack(const ValueArray& arguments) { tell("SuggestCallBack", arguments); }

protected:
    void callOperation(const std::string& operation, const ValueArray& arguments) override;

private:
    void tell(const std::string& operation, const ValueArray& arguments);
    std::weak_ptr<ZTWebViewJSBridgeDelegate> delegate_;
};

}  // namespace zt
