#pragma once
// HTTP requests as cold signals: each subscription sends the request once; the reply (any complete
// response, whatever its status) is sent on the completion queue, then the signal completes; a
// failed exchange sends the error. Disposing the subscription cancels the request, and nothing is
// sent after that.

#include "network/HttpClient.h"
#include "signals/Signal.h"

namespace zt {

Signal<HttpResponse> httpSignal(HttpRequest request, std::shared_ptr<DispatchQueue> queue = nullptr,
                                HttpClient& client = HttpClient::shared());

}  // namespace zt
