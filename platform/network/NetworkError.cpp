/*
 * Builds user-facing Error values for the network domain, pairing each code with its message.
 */
#include "NetworkError.h"

namespace zt {

namespace {

const char* messageFor(NetworkErrorCode code) {
    switch (code) {
        // Each known code has its own message.
        case NetworkErrorCode::BadURL: return "无效的网址";
        case NetworkErrorCode::TimedOut: return "请求超时";
        case NetworkErrorCode::CannotFindHost: return "未能找到服务器";
        case NetworkErrorCode::CannotConnectToHost: return "未能连接到服务器";
        case NetworkErrorCode::ConnectionLost: return "网络连接已中断";
        case NetworkErrorCode::NoResponse: return "服务器没有返回数据";
        case NetworkErrorCode::SecureConnectionFailed: return "无法建立安全连接";
        case NetworkErrorCode::NotConnected: return "尚未连接";
        case NetworkErrorCode::AlreadyConnected: return "已经连接";
        case NetworkErrorCode::BadServerResponse: return "服务器返回的数据有误";
        case NetworkErrorCode::BadRequest: return "请求无效";
        // Unknown, and any value outside the enum, falls through to the generic message below.
        case NetworkErrorCode::Unknown: break;
    }
    return "网络错误";
}

}  // namespace

Error networkError(NetworkErrorCode code) {
    // The enum value becomes the error's numeric code unchanged, such as 11 for BadServerResponse.
    return Error(kNetworkErrorDomain, static_cast<long>(code), messageFor(code));
}

}  // namespace zt
