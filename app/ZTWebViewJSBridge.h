#pragma once
// The bridge between an embedded web page and the application: the page calls the native methods
// "OnCallLocalFunction" and "SuggestCallBack" with an argument list, and the application evaluates
// scripts in the page. Until pages are rendered, the bridge keeps the page's address and the
// scripts it was asked to run, and a page's calls arrive through callNative().

#include "foundation/Value.h"

#include <memory>
#include <string>
#include <vector>

namespace zt {

class ZTWebViewJSBridge;

class ZTWebViewJSBridgeDelegate {
public:
    virtual ~ZTWebViewJSBridgeDelegate() = default;
    virtual void webviewJsBridge(ZTWebViewJSBridge& bridge, const std::string& method, const ValueArray& arguments) = 0;
};

class ZTWebViewJSBridge {
public:
    void setDelegate(std::weak_ptr<ZTWebViewJSBridgeDelegate> delegate) { delegate_ = std::move(delegate); }

    // Loads the page at `url`.
    void loadRequest(const std::string& url) { loadedURLs_.push_back(url); }
    const std::vector<std::string>& loadedURLs() const { return loadedURLs_; }

    // Evaluates "<object>.<script>", or the script alone without an object.
    void excuteJSWithObj(const std::string& object, const std::string& script);
    const std::vector<std::string>& evaluatedScripts() const { return scripts_; }

    // A call of the page to a native method; other names than the two are not answered.
    void callNative(const std::string& method, const ValueArray& arguments);

private:
    std::weak_ptr<ZTWebViewJSBridgeDelegate> delegate_;
    std::vector<std::string> loadedURLs_;
    std::vector<std::string> scripts_;
};

}  // namespace zt
