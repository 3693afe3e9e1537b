/*
 * Queues the scripts the page is asked to run, and passes the page's two named native calls to the
 * delegate while it still exists.
 */
#include "ZTWebViewJSBridge.h"

namespace zt {

void ZTWebViewJSBridge::excuteJSWithObj(const std::string& object, const std::string& script) {
    scripts_.push_back(object.empty() ? script : object + "." + script);
}

void ZTWebViewJSBridge::callNative(const std::string& method, const ValueArray& arguments) {
    if (method != "OnCallLocalFunction" && method != "SuggestCallBack") return;
    if (auto delegate = delegate_.lock()) delegate->webviewJsBridge(*this, method, arguments);
}

}  // namespace zt
